#include "framework/core/unbiased_time.h"

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <utility>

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

platform::Dns::CachedHost::Lookup& LookupSlot() {
  static platform::Dns::CachedHost::Lookup lookup = &platform::Dns::ResolveIPv4;
  return lookup;
}

}  // namespace

struct UnbiasedTime::Refresh {
  // Written by the main thread before the job is queued, read by the worker while it runs.
  UnbiasedTimeSettings settings;
  std::int64_t lastNetworkTicks = 0;
  DeviceClock clock;
  double nowSeconds = 0.0;  // the clock's real time when the refresh was sent
  bool lookupAgain = false;
  // The worker's: the server's address (or the failure to find it) from earlier refreshes.
  platform::Dns::CachedHost::Lookup lookup = &platform::Dns::ResolveIPv4;
  platform::Dns::CachedHost host{lookup};
  std::atomic<int> retries{0};
  TimeData result;                // the worker's, until finished is set
  std::shared_ptr<Refresh> self;  // the worker's hold on the job while it runs
  std::mutex mutex;
  std::condition_variable finishedChanged;
  bool finished = false;  // guarded by mutex
  bool queued = false;    // main thread only

  static void Run(Refresh* job) {
    if (job->lookupAgain) job->host.ForgetFailure();
    GetTimeFromNTP(job->settings, job->lastNetworkTicks, job->retries, job->clock, job->result, job->host,
                   job->nowSeconds);
    std::shared_ptr<Refresh> hold = std::move(job->self);
    {
      std::lock_guard<std::mutex> lock(job->mutex);
      job->finished = true;
    }
    job->finishedChanged.notify_all();
  }
};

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

void UnbiasedTime::SetLookup(platform::Dns::CachedHost::Lookup lookup) {
  LookupSlot() = lookup != nullptr ? lookup : &platform::Dns::ResolveIPv4;
}

std::int64_t UnbiasedTime::RefreshWaitTicks() const {
  int factor = 1;
  for (int failed = 1; failed < failedRefreshes_ && factor < kMaxBackOff; ++failed) factor *= 2;
  return intervalTicks * factor;
}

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
  if (refresh_ == nullptr) refresh_ = std::make_shared<Refresh>();
  const UnbiasedTimeSettings& settings = ConfiguredSettings();
  ntpServer = settings.ntpServer;
  ntpPort = settings.ntpPort;
  maxRetry = settings.maxRetry;
  intervalTicks = settings.intervalTicks;
  timeout = settings.timeout;
  SetNow(TimeTicks());
  GetTime();
}

void UnbiasedTime::Initialize() { GetTime(); }

int UnbiasedTime::RetryCount() const { return refresh_ != nullptr ? refresh_->retries.load() : 0; }

bool UnbiasedTime::RefreshFinished() {
  std::lock_guard<std::mutex> lock(refresh_->mutex);
  return refresh_->finished;
}

void UnbiasedTime::GetTime() {
  if (refresh_ == nullptr) refresh_ = std::make_shared<Refresh>();
  Refresh& job = *refresh_;
  if (status_ != TimeStatus::Updating) {
    // A job still with the worker (its result was never collected) is left to finish; the
    // next refresh gets a job of its own.
    if (job.queued && !RefreshFinished()) {
      refresh_ = std::make_shared<Refresh>();
      return GetTime();
    }
    status_ = TimeStatus::Updating;
    job.retries.store(0);
    // The worker reads its own copies (kept in the job, so their memory is reused): this
    // component may be destroyed or reconfigured while it runs.
    job.settings.ntpServer.assign(ntpServer);
    job.settings.ntpPort = ntpPort;
    job.settings.maxRetry = maxRetry;
    job.settings.intervalTicks = intervalTicks;
    job.settings.timeout = timeout;
    job.lastNetworkTicks = everApplied_ ? lastNetworkTicks : 0;
    job.nowSeconds = static_cast<double>(UnscaledTicks()) / static_cast<double>(DateTime::TicksPerSecond);
    job.lookupAgain = std::exchange(lookupAgain_, false);
    if (job.lookup != LookupSlot()) {
      job.lookup = LookupSlot();
      job.host = platform::Dns::CachedHost(job.lookup);
    }
    const DeviceClock& clock = DeviceClockSlot();
    if (clock) {
      job.clock = clock;
    } else if (job.clock) {
      job.clock = nullptr;  // GetTimeFromNTP falls back to the device clock itself
    }
    job.finished = false;
    job.queued = true;
    job.self = refresh_;
    Refresh* running = &job;
    platform::TaskPool::Shared().Post([running] { Refresh::Run(running); });
    return;
  }
  if (job.queued && RefreshFinished()) {
    job.queued = false;
    ApplyTaskResult(job.result);
  }
}

bool UnbiasedTime::WaitForRefresh(std::chrono::milliseconds limit) {
  if (status_ != TimeStatus::Updating || refresh_ == nullptr || !refresh_->queued) return false;
  Refresh& job = *refresh_;
  {
    std::unique_lock<std::mutex> lock(job.mutex);
    if (!job.finishedChanged.wait_for(lock, limit, [&] { return job.finished; })) return false;
  }
  job.queued = false;
  ApplyTaskResult(job.result);
  return true;
}

TimeData UnbiasedTime::GetTimeFromNTP(const UnbiasedTimeSettings& settings, std::int64_t lastNetworkTicks,
                                      std::atomic<int>& retryCount, const DeviceClock& deviceClock) {
  TimeData data;
  platform::Dns::CachedHost host(LookupSlot());
  GetTimeFromNTP(settings, lastNetworkTicks, retryCount, deviceClock, data, host, 0.0);
  return data;
}

void UnbiasedTime::GetTimeFromNTP(const UnbiasedTimeSettings& settings, std::int64_t lastNetworkTicks,
                                  std::atomic<int>& retryCount, const DeviceClock& deviceClock, TimeData& data,
                                  platform::Dns::CachedHost& host, double nowSeconds) {
  data.Status = TimeStatus::Uninitialized;
  data.ConfidenceIsHigh = false;
  data.NetworkTicks.reset();
  data.roundTripTicks = 0;
  data.failure.clear();
  retryCount.store(0);
  const int attempts = settings.maxRetry < 1 ? 1 : settings.maxRetry;
  NtpQueryResult attempt;
  for (;;) {
    // The attempt writes its reason into data's own text, which keeps its room from one
    // refresh to the next, and hands it back afterwards.
    attempt.failure.swap(data.failure);
    try {
      NetworkTimeUtility::Query(settings.ntpServer, settings.ntpPort, settings.timeout, attempt, host, nowSeconds);
    } catch (const std::exception& e) {
      attempt.ticks.reset();
      attempt.failure.assign(e.what());
    }
    attempt.failure.swap(data.failure);
    if (attempt.ticks) {
      data.Status = TimeStatus::Success;
      data.ConfidenceIsHigh = true;
      data.NetworkTicks = attempt.ticks;
      data.roundTripTicks = attempt.roundTripTicks;
      data.failure.clear();
      return;
    }
    if (retryCount.fetch_add(1) + 1 >= attempts) break;
  }
  data.Status = TimeStatus::Failed;
  data.ConfidenceIsHigh = false;
  if (lastNetworkTicks == 0) data.NetworkTicks = deviceClock ? deviceClock() : DateTime::DeviceUtcTicks();
}

void UnbiasedTime::ApplyTaskResult(const TimeData& result) {
  status_ = result.Status;
  confidenceIsHigh_ = result.ConfidenceIsHigh;
  lastRefreshTicks = UnscaledTicks();
  failedRefreshes_ = result.Status == TimeStatus::Success ? 0 : failedRefreshes_ + 1;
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
  if (status_ == TimeStatus::Updating || UnscaledTicks() - lastRefreshTicks > RefreshWaitTicks()) GetTime();
  SetNow(TimeTicks());
}

void UnbiasedTime::OnApplicationFocus(bool focused) {
  if (!focused) return;
  // The player may be back with a network: a name that did not resolve is asked again.
  lookupAgain_ = true;
  GetTime();
}

void UnbiasedTime::OnDestroy() {
  if (m_Instance == this) {
    m_Instance = nullptr;
    status_ = TimeStatus::Uninitialized;
  }
}

}  // namespace KV::Time
