// One refresh of the network time as the game's clock makes it: the job handed to the task pool,
// one NTP exchange with a loopback server, the result applied on the frame thread. Counts the
// heap allocations of the whole refresh, on every thread.
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "bench/alloc_counter.h"
#include "framework/core/core.h"
#include "platform/core/core.h"
#include "platform/net/net.h"

namespace {

using KV::Time::NetworkTimeUtility;
using KV::Time::UnbiasedTime;

// Answers every request with a good reply a day after the build, from fixed buffers only, so the
// server adds nothing to the count.
class LoopbackNtpServer {
public:
  LoopbackNtpServer() {
    socket_.Bind({0x7F000001, 0});
    socket_.SetReceiveTimeout(5);
    port_ = socket_.LocalEndpoint() ? socket_.LocalEndpoint()->port : 0;
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackNtpServer() {
    stop_ = true;
    thread_.join();
  }
  int port() const { return port_; }

private:
  void Serve() {
    const std::int64_t soon = NetworkTimeUtility::BuildDateTicks() + 86'400 * KV::Time::DateTime::TicksPerSecond;
    const auto seconds =
        static_cast<std::uint32_t>((soon - KV::Time::DateTime::NtpEpochTicks) / KV::Time::DateTime::TicksPerSecond);
    while (!stop_) {
      std::array<std::uint8_t, 48> request{};
      const auto got = socket_.Receive(request);
      if (got.status != platform::SocketStatus::Ok) continue;
      std::array<std::uint8_t, 48> reply{};
      reply[0] = (4 << 3) | 4;
      reply[1] = 2;
      for (int i = 0; i < 8; ++i) reply[24 + i] = request[40 + i];
      for (int at : {32, 40}) {
        for (int i = 0; i < 4; ++i) reply[at + i] = static_cast<std::uint8_t>(seconds >> (24 - 8 * i));
      }
      socket_.SendTo(reply, got.from);
    }
  }
  platform::UdpSocket socket_;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void BM_TimeRefresh(benchmark::State& state) {
  LoopbackNtpServer server;
  platform::Engine& engine = platform::Engine::Instance();
  engine.Reset();
  engine.UseManualClock(1.0f / 60.0f);
  KV::Time::UnbiasedTimeSettings settings;
  settings.ntpServer = "127.0.0.1";
  settings.ntpPort = server.port();
  settings.timeout = 2.0f;
  UnbiasedTime::Configure(settings);
  UnbiasedTime& clock = UnbiasedTime::Instance();
  if (!clock.WaitForRefresh(std::chrono::seconds(5)) || UnbiasedTime::Status() != KV::Time::TimeStatus::Success) {
    state.SkipWithError("the loopback server gave no time");
    return;
  }
  // Warm-up: the pool's queue and the job's texts reach their size.
  for (int i = 0; i < 5; ++i) {
    clock.GetTime();
    clock.WaitForRefresh(std::chrono::seconds(5));
  }
  std::int64_t refreshes = 0;
  std::int64_t succeeded = 0;
  std::uint64_t allocs = 0;
  for (auto _ : state) {
    const std::uint64_t before = bench::AllocationCount();
    clock.GetTime();  // what Update does once the period has passed
    clock.WaitForRefresh(std::chrono::seconds(5));
    allocs += bench::AllocationCount() - before;
    ++refreshes;
    if (UnbiasedTime::Status() == KV::Time::TimeStatus::Success) ++succeeded;
  }
  const double n = refreshes > 0 ? static_cast<double>(refreshes) : 1.0;
  state.counters["allocs_per_refresh"] = static_cast<double>(allocs) / n;
  state.counters["succeeded"] = static_cast<double>(succeeded) / n;
  engine.Reset();
}
BENCHMARK(BM_TimeRefresh)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

}  // namespace
