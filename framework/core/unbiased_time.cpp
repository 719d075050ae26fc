#include "framework/core/unbiased_time.h"

#include <cmath>

#include "platform/core/core.h"
#include "platform/net/net.h"

namespace KV::Time {

namespace {

UnbiasedTimeSettings& ConfiguredSettings() {
  static UnbiasedTimeSettings settings;
  return settings;
}

UnbiasedTime::DeviceClock& DeviceClockSlot() {
  static UnbiasedTime::DeviceClock clock;
  return clock;
}

}  // namespace

const char* TimeStatusName(TimeStatus status) {
  switch (status) {
    case TimeStatus::Uninitialized:
      return "Uninitialized";
    case TimeStatus::Updating:
      return "Updating";
    case TimeStatus::Failed:
      return "Failed";
    case TimeStatus::Success:
      return "Success";
  }
  return "Unknown";
}

UnbiasedTime& UnbiasedTime::Instance() {
  if (status_ == TimeStatus::Uninitialized || m_Instance == nullptr) {
    platform::GameObject& holder = platform::GameObject::Create("UnbiasedTimeManager");
    platform::DontDestroyOnLoad(holder);
    UnbiasedTime& clock = holder.AddComponent<UnbiasedTime>();
    // Inside a construction scope Awake waits until the scope ends; the clock is needed now.
    clock.Begin();
  }
  return *m_Instance;
}

UnbiasedTime* UnbiasedTime::ExistingInstance() { return m_Instance; }

void UnbiasedTime::Configure(const UnbiasedTimeSettings& settings) {
  ConfiguredSettings() = settings;
  if (m_Instance != nullptr) {
    m_Instance->ntpServer = settings.ntpServer;
    m_Instance->ntpPort = settings.ntpPort;
    m_Instance->maxRetry = settings.maxRetry;
    m_Instance->intervalTicks = settings.intervalTicks;
    m_Instance->timeout = settings.timeout;
  }
}

const UnbiasedTimeSettings& UnbiasedTime::Configured() { return ConfiguredSettings(); }

void UnbiasedTime::SetDeviceClock(DeviceClock clock) { DeviceClockSlot() = std::move(clock); }

std::int64_t UnbiasedTime::DeviceUtcTicks() {
  const DeviceClock& clock = DeviceClockSlot();
  return clock ? clock() : DateTime::DeviceUtcTicks();
}

std::int64_t UnbiasedTime::UnscaledTicks() {
  // Whole seconds would make the clock stand still for up to a second and then jump.
  return std::llround(platform::Time::RealtimeDouble() * static_cast<double>(DateTime::TicksPerSecond));
}

std::int64_t UnbiasedTime::TimeTicks() const {
  if (!everApplied_) return DeviceUtcTicks();
  return lastNetworkTicks + UnscaledTicks() - lastGameTicks;
}

DateTime UnbiasedTime::GetLocalDateTime(std::int64_t ticks) {
  return DateTime::FromTicks(ticks, DateTimeKind::Utc).ToLocalTime();
}

void UnbiasedTime::SetNow(std::int64_t utcTicks) {
  utcNow_ = DateTime::FromTicks(utcTicks, DateTimeKind::Utc);
  now_ = utcNow_.ToLocalTime();
}

void UnbiasedTime::Awake() { Begin(); }

void UnbiasedTime::Begin() {
  if (begun_) return;
  begun_ = true;
  m_Instance = this;
  const UnbiasedTimeSettings& settings = ConfiguredSettings();
  ntpServer = settings.ntpServer;
  ntpPort = settings.ntpPort;
  maxRetry = settings.maxRetry;
  intervalTicks = settings.intervalTicks;
  timeout = settings.timeout;
  SetNow(TimeTicks());
  retryCount_->store(0);
  GetTime();
}

void UnbiasedTime::Initialize() {
  retryCount_->store(0);
  GetTime();
}

void UnbiasedTime::GetTime() {
  if (status_ != TimeStatus::Updating) {
    status_ = TimeStatus::Updating;
    retryCount_->store(0);
    UnbiasedTimeSettings settings;
    settings.ntpServer = ntpServer;
    settings.ntpPort = ntpPort;
    settings.maxRetry = maxRetry;
    settings.intervalTicks = intervalTicks;
    settings.timeout = timeout;
    // The worker gets copies only: this component may be destroyed while it runs.
    const std::int64_t last = everApplied_ ? lastNetworkTicks : 0;
    auto retries = retryCount_;
    DeviceClock clock = DeviceClockSlot();
    if (!clock) clock = [] { return DateTime::DeviceUtcTicks(); };
    getTimeTask = platform::TaskPool::Shared().Run(
        [settings, last, retries, clock] { return GetTimeFromNTP(settings, last, *retries, clock); });
    return;
  }
  if (platform::IsReady(getTimeTask)) ApplyTaskResult(getTimeTask.get());
}

bool UnbiasedTime::WaitForRefresh(std::chrono::milliseconds limit) {
  if (status_ != TimeStatus::Updating || !getTimeTask.valid()) return false;
  if (getTimeTask.wait_for(limit) != std::future_status::ready) return false;
  ApplyTaskResult(getTimeTask.get());
  return true;
}

TimeData UnbiasedTime::GetTimeFromNTP(const UnbiasedTimeSettings& settings, std::int64_t lastNetworkTicks,
                                      std::atomic<int>& retryCount, const DeviceClock& deviceClock) {
  TimeData data;
  retryCount.store(0);
  const int attempts = settings.maxRetry < 1 ? 1 : settings.maxRetry;
  for (;;) {
    NtpQueryResult attempt;
    try {
      attempt = NetworkTimeUtility::Query(settings.ntpServer, settings.ntpPort, settings.timeout);
    } catch (const std::exception& e) {
      attempt.failure = e.what();
    }
    if (attempt.ticks) {
      data.Status = TimeStatus::Success;
      data.ConfidenceIsHigh = true;
      data.NetworkTicks = attempt.ticks;
      data.roundTripTicks = attempt.roundTripTicks;
      return data;
    }
    data.failure = attempt.failure;
    if (retryCount.fetch_add(1) + 1 >= attempts) break;
  }
  data.Status = TimeStatus::Failed;
  data.ConfidenceIsHigh = false;
  if (lastNetworkTicks == 0) data.NetworkTicks = deviceClock ? deviceClock() : DateTime::DeviceUtcTicks();
  return data;
}

void UnbiasedTime::ApplyTaskResult(const TimeData& result) {
  status_ = result.Status;
  confidenceIsHigh_ = result.ConfidenceIsHigh;
  lastRefreshTicks = UnscaledTicks();
  if (!result.NetworkTicks) return;
  lastNetworkTicks = *result.NetworkTicks;
  lastGameTicks = UnscaledTicks();
  everApplied_ = true;
  SetNow(lastNetworkTicks);
  if (onTimeReceive_.ListenerCount() > 0) onTimeReceive_.Invoke(status_ == TimeStatus::Success, now_);
}

void UnbiasedTime::Update() {
  // A refresh in flight is polled every frame so its result lands on the first frame after
  // it finishes; otherwise a new one starts once the period has passed since the last result.
  if (status_ == TimeStatus::Updating || UnscaledTicks() - lastRefreshTicks > intervalTicks) GetTime();
  SetNow(TimeTicks());
}

void UnbiasedTime::OnApplicationFocus(bool focused) {
  if (!focused) return;
  retryCount_->store(0);
  GetTime();
}

void UnbiasedTime::OnDestroy() {
  if (m_Instance == this) {
    m_Instance = nullptr;
    status_ = TimeStatus::Uninitialized;
  }
}

}  // namespace KV::Time
