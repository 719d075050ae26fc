// The clock the player cannot move: network time from an NTP server, carried forward by
// the application's own monotonic clock. Refreshes run on the shared task pool; the main
// thread polls them once per frame and never waits.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "framework/core/date_time.h"
#include "framework/core/network_time_utility.h"
#include "platform/core/core.h"
#include "platform/net/net.h"

namespace KV::Time {

enum class TimeStatus { Uninitialized = 0, Updating = 1, Failed = 2, Success = 3 };
const char* TimeStatusName(TimeStatus status);

struct TimeData {
  TimeStatus Status = TimeStatus::Uninitialized;
  bool ConfidenceIsHigh = false;
  std::optional<std::int64_t> NetworkTicks;  // UTC ticks since 0001-01-01
  std::int64_t roundTripTicks = 0;           // of the attempt that gave the ticks
  std::string failure;                       // when Failed: why the last attempt gave no time
};

// Tunables of the clock, read from the core settings asset.
struct UnbiasedTimeSettings {
  std::string ntpServer = NetworkTimeUtility::DefaultServer;  // host name or dotted quad
  int ntpPort = NetworkTimeUtility::DefaultPort;              // [1, 65535]
  int maxRetry = 3;                                           // attempts per refresh, >= 1
  std::int64_t intervalTicks = 640'000'000;                   // refresh period, 100-ns ticks (64 s)
  float timeout = NetworkTimeUtility::DefaultTimeout;         // seconds per attempt, > 0
};

class UnbiasedTime : public platform::Component {
public:
  using DeviceClock = std::function<std::int64_t()>;  // UTC ticks; must be callable from any thread

  // The single instance, made (on a new scene object that survives scene loads) on first
  // use; making it starts the first refresh.
  static UnbiasedTime& Instance();
  static UnbiasedTime* ExistingInstance();
  // Settings for the instance: applied to the current one and to any made later.
  static void Configure(const UnbiasedTimeSettings& settings);
  static const UnbiasedTimeSettings& Configured();
  // The device's wall clock; tests replace it to move the "device time". Null restores it.
  static void SetDeviceClock(DeviceClock clock);
  static std::int64_t DeviceUtcTicks();
  // The resolver refreshes look the server's name up with; tests replace it. Null restores it.
  static void SetLookup(platform::Dns::CachedHost::Lookup lookup);

  static TimeStatus Status() { return status_; }
  bool ConfidenceIsHigh() const { return confidenceIsHigh_; }
  DateTime Now() const { return now_; }
  DateTime UtcNow() const { return utcNow_; }
  // The time right now, computed on demand (Now and UtcNow are the values of this frame).
  DateTime CurrentUtc() const { return DateTime::FromTicks(TimeTicks(), DateTimeKind::Utc); }

  std::int64_t RefreshInterval() const { return intervalTicks / DateTime::TicksPerSecond; }
  void SetRefreshInterval(std::int64_t seconds) { intervalTicks = seconds * DateTime::TicksPerSecond; }
  // How long after the last result the next refresh starts: the interval after a success (and
  // after the first failure), doubled for each further failed refresh in a row, up to
  // kMaxBackOff times the interval. A device without a network is not asked every minute.
  static constexpr int kMaxBackOff = 16;
  std::int64_t RefreshWaitTicks() const;
  int FailedRefreshes() const { return failedRefreshes_; }
  // Real time since start on the monotonic clock, as ticks (sub-second).
  static std::int64_t UnscaledTicks();
  std::int64_t TicksSinceLastUpdate() const { return UnscaledTicks() - lastGameTicks; }
  // Before any time was applied the device clock stands in.
  std::int64_t TimeTicks() const;
  std::int64_t LastNetworkTicks() const { return lastNetworkTicks; }
  int RetryCount() const;

  void Initialize();
  void GetTime();
  static DateTime GetLocalDateTime(std::int64_t ticks);
  platform::Event<bool, DateTime>& onTimeReceive() { return onTimeReceive_; }
  void SessionStart() {}
  void SessionEnd() {}

  // For tools and tests: blocks until the refresh in flight has finished (or the limit
  // passes) and applies it. True when a result was applied.
  bool WaitForRefresh(std::chrono::milliseconds limit);

  // One refresh: up to maxRetry attempts, then the device clock when no time was ever
  // applied. Runs on a worker thread. The attempts share one lookup of the server's name.
  static TimeData GetTimeFromNTP(const UnbiasedTimeSettings& settings, std::int64_t lastNetworkTicks,
                                 std::atomic<int>& retryCount, const DeviceClock& deviceClock);
  // The same into data, whose texts keep their memory from one refresh to the next, with the
  // server's address kept in host from one refresh to the next (nowSeconds on its clock).
  static void GetTimeFromNTP(const UnbiasedTimeSettings& settings, std::int64_t lastNetworkTicks,
                             std::atomic<int>& retryCount, const DeviceClock& deviceClock, TimeData& data,
                             platform::Dns::CachedHost& host, double nowSeconds);

  void Awake() override;
  void Update() override;
  void OnApplicationFocus(bool focused) override;
  void OnDestroy() override;

  // Fields of the clock (the settings above are copied in when it is made).
  std::string ntpServer;
  int ntpPort = NetworkTimeUtility::DefaultPort;
  int maxRetry = 3;
  std::int64_t intervalTicks = 640'000'000;
  float timeout = NetworkTimeUtility::DefaultTimeout;

private:
  void Begin();
  void ApplyTaskResult(const TimeData& result);
  void SetNow(std::int64_t utcTicks);

  static inline UnbiasedTime* m_Instance = nullptr;
  static inline TimeStatus status_ = TimeStatus::Uninitialized;

  std::int64_t lastGameTicks = 0;
  std::int64_t lastNetworkTicks = 0;
  // When the last refresh result was applied; paces refreshes after failures too.
  std::int64_t lastRefreshTicks = 0;
  int failedRefreshes_ = 0;   // in a row, since the last success
  bool lookupAgain_ = false;  // the next refresh does not trust a remembered failed lookup
  bool everApplied_ = false;
  bool begun_ = false;
  DateTime now_ = DateTime::MinValue();
  DateTime utcNow_ = DateTime::MinValue();
  bool confidenceIsHigh_ = false;
  platform::Event<bool, DateTime> onTimeReceive_;
  // The refresh the worker runs: one object for the clock's life, filled in and handed to the
  // task pool again for every refresh, so a refresh makes no task, promise or copy of its own.
  // Shared with the worker, which keeps it while it runs (the clock may be destroyed meanwhile).
  struct Refresh;
  std::shared_ptr<Refresh> refresh_;
  bool RefreshFinished();
};

}  // namespace KV::Time
