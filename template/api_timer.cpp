/*
 * Reads a clock at construction and again at disposal, and logs the difference as one line. Both
 * readings go through one replaceable clock, so swapping it while a timer runs mixes two time
 * bases.
 */
#include "template/api_timer.h"

#include <chrono>

#include "framework/core/core.h"

namespace {
std::function<std::int64_t()>& Clock() {
  static std::function<std::int64_t()> clock;
  return clock;
}
std::int64_t Now() {
  if (Clock()) return Clock()();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

ApiTimer::ApiTimer(std::string text) : m_Text(std::move(text)), startTicks_(Now()) {}

ApiTimer::~ApiTimer() { Dispose(); }

void ApiTimer::SetClockForTesting(std::function<std::int64_t()> ticks) { Clock() = std::move(ticks); }

std::string ApiTimer::FormatLine(const std::string& text, std::int64_t ticks, const std::string& addMessage) {
  // Up to 9999 ticks (just under 0.01 ms) print as raw ticks; 3000000 ticks become 3 ms.
  if (ticks > 9999) {
    const double ms = static_cast<double>(ticks) * 1000.0 / static_cast<double>(TicksPerSecond);
    return Korvel::DevLog::FormatSafely("Profiled {0}: {1:0}ms {2}", text, ms, addMessage);
  }
  return Korvel::DevLog::FormatSafely("Profiled {0}: {1} ticks {2}", text, ticks, addMessage);
}

const std::string& ApiTimer::Dispose() {
  // The destructor comes here too, so a block disposed by hand is logged once.
  if (disposed_) return line_;
  disposed_ = true;
  line_ = FormatLine(m_Text, Now() - startTicks_, addMessage);
  Korvel::DevLog::Log("ApiTimer", line_);
  return line_;
}
