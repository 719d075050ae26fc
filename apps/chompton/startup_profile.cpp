#include "apps/chompton/startup_profile.h"

#include <time.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/core/core.h"

namespace chompton {

namespace {

// Milliseconds since the process was started, from its start time in /proc (clock ticks since
// boot) against the boot-time clock; 0 when either cannot be read.
double SinceProcessStartMs() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command name (field 2) may hold spaces; the fields after its closing parenthesis do not.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return 0.0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  // Field 22 is the start time; the stream starts at field 3.
  for (int i = 3; i < 22 && fields >> field; ++i) {
  }
  unsigned long long startTicks = 0;
  if (!(fields >> startTicks)) return 0.0;
  timespec now{};
  if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) return 0.0;
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  const double nowMs = static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
  const double startMs = static_cast<double>(startTicks) * 1000.0 / ticks;
  return nowMs > startMs ? nowMs - startMs : 0.0;
}

// Prints once, after the renderer has presented the first frame.
class FirstFrameMark final : public platform::EngineSystem {
public:
  FirstFrameMark(StartupProfile& profile, std::FILE* out) : profile_(profile), out_(out) {}
  void OnRender() override {
    if (done_) return;
    done_ = true;
    profile_.Mark("firstFrame");
    std::fprintf(out_, "%s\n", profile_.Line().c_str());
    std::fflush(out_);
  }
  int Order() const override { return 1 << 20; }

private:
  StartupProfile& profile_;
  std::FILE* out_;
  bool done_ = false;
};

}  // namespace

StartupProfile::StartupProfile() : start_(Clock::now()), last_(start_), preMainMs_(SinceProcessStartMs()) {}

void StartupProfile::Mark(const char* phase) {
  const Clock::time_point now = Clock::now();
  phases_.emplace_back(phase, std::chrono::duration<double, std::milli>(now - last_).count());
  last_ = now;
}

std::string StartupProfile::Line() const {
  char number[32];
  auto ms = [&](double value) {
    std::snprintf(number, sizeof number, "%.2f", value);
    return std::string(number);
  };
  std::string line = "{\"startup\":true,\"preMainMs\":" + ms(preMainMs_);
  for (const auto& [name, value] : phases_) line += ",\"" + std::string(name) + "Ms\":" + ms(value);
  const double sinceMain = std::chrono::duration<double, std::milli>(last_ - start_).count();
  line += ",\"totalMs\":" + ms(preMainMs_ + sinceMain) + "}";
  return line;
}

void StartupProfile::PrintAfterFirstFrame(std::FILE* out) {
  // Lives as long as the process: the engine keeps a pointer to its systems.
  static FirstFrameMark* mark = nullptr;
  if (mark != nullptr) return;
  mark = new FirstFrameMark(*this, out);
  platform::Engine::Instance().AddSystem(*mark);
}

}  // namespace chompton
