/*
 * Carries a core through its life: start-up, the frame, pause and quit calls, restarts, and the
 * shutdown that ends a quit. Start-up publishes the core as the current instance, takes the clock,
 * readies the save manager, builds and initializes the services, tells the listeners and only then
 * loads the save. The current instance and the queue of waiting listeners belong to the file
 * rather than to a core, so a listener can be registered before a core exists.
 */
#include "framework/core/core.h"

#include <algorithm>

#include "platform/core/core.h"

namespace Korvel {

namespace {

// Not owned. Set early in Initialize, cleared by Shutdown or by the same core's destructor.
Core* g_instance = nullptr;

struct PendingListener {
  Core::ListenerId id;
  std::function<void()> listener;
};

// A local static is built on first use, so even another file's static initializer can queue a
// listener.
std::vector<PendingListener>& PendingListeners() {
  static std::vector<PendingListener> listeners;
  return listeners;
}

// Starts at 1 because AddOnInitialized returns 0 for a listener it did not keep.
Core::ListenerId g_nextListenerId = 1;

}  // namespace

const char* InitializationStateName(InitializationState state) {
  switch (state) {
    case InitializationState::NotInitialized:
      return "NotInitialized";
    case InitializationState::Initializing:
      return "Initializing";
    case InitializationState::Restarting:
      return "Restarting";
    case InitializationState::Initialized:
      return "Initialized";
    case InitializationState::ShuttingDown:
      return "ShuttingDown";
    case InitializationState::ShutDown:
      return "ShutDown";
  }
  return "Unknown";
}

Core::Core() = default;

Core::~Core() {
  if (g_instance == this) g_instance = nullptr;
}

Core* Core::Instance() { return g_instance; }

void Core::Initialize() {
  if (g_instance == this) {
    DevLog::LogError(CATEGORY, "Core already exists!");
    return;
  }
  // ShutDown passes this test, so a core that was stopped can be started again.
  if (initializationState != InitializationState::NotInitialized &&
      initializationState != InitializationState::ShutDown) {
    DevLog::LogError(CATEGORY, "Core has already been initialized!");
    return;
  }
  initializationState = InitializationState::Initializing;
  // Set before the services are made, so code run during start-up can already reach the core.
  // IsInitialized is still false, so AddOnInitialized queues until the loop below.
  g_instance = this;

  KV::Time::UnbiasedTime::Configure(networkTime);
  unbiasedTime = &KV::Time::UnbiasedTime::Instance();

  save.Initialize();

  services = std::make_unique<ServiceLocator>(serviceCreators);
  if (injectServices_.ListenerCount() > 0) injectServices_.Invoke();

  services->Initialize();

  ApplyStackTraceVerbosity();

  for (const auto& listener : onInitialize) {
    if (listener) listener->OnInitialize(*this);
  }
  // Listeners may add listeners; those run in the same pass.
  auto& pending = PendingListeners();
  // Each round swaps the queue out first, since a listener that queues another would otherwise
  // change the vector being walked. If A adds B, B runs in the second round.
  while (!pending.empty()) {
    std::vector<PendingListener> batch;
    batch.swap(pending);
    for (auto& entry : batch) entry.listener();
  }

  save.CreateOrLoadSaveData(true);

  initializationState = InitializationState::Initialized;
}

void Core::ApplyStackTraceVerbosity() {
  const platform::RuntimePlatform platformKind = platform::Application::Platform();
  // Whatever is neither Android nor iPhone takes the editor levels, desktop builds included.
  const StackTraceVerbosity& verbosity = platformKind == platform::RuntimePlatform::Android ? androidStackTraceVerbosity
                                         : platformKind == platform::RuntimePlatform::IPhonePlayer
                                             ? iosStackTraceVerbosity
                                             : editorStackTraceVerbosity;
  using platform::LogType;
  platform::Logger::SetStackTraceLogType(LogType::Log, verbosity.log);
  platform::Logger::SetStackTraceLogType(LogType::Warning, verbosity.warning);
  platform::Logger::SetStackTraceLogType(LogType::Error, verbosity.error);
  platform::Logger::SetStackTraceLogType(LogType::Assert, verbosity.assert);
  platform::Logger::SetStackTraceLogType(LogType::Exception, verbosity.exception);
}

void Core::AddService(ITarpService& service) {
  if (!services) services = std::make_unique<ServiceLocator>();
  services->AddService(service);
}

void Core::AddService(std::unique_ptr<ITarpService> service) {
  if (!services) services = std::make_unique<ServiceLocator>();
  services->AddService(std::move(service));
}

Core::ListenerId Core::AddOnInitialized(std::function<void()> listener) {
  if (!listener) return 0;
  if (g_instance != nullptr && g_instance->IsInitialized()) {
    listener();
    return 0;
  }
  const ListenerId id = g_nextListenerId++;
  PendingListeners().push_back({id, std::move(listener)});
  return id;
}

void Core::RemoveOnInitialized(ListenerId id) {
  std::erase_if(PendingListeners(), [id](const PendingListener& entry) { return entry.id == id; });
}

std::size_t Core::PendingOnInitializedCount() { return PendingListeners().size(); }

void Core::Restart() {
  Core* core = g_instance;
  if (core == nullptr) {
    DevLog::LogError(CATEGORY, "Core instance could not be found!");
    return;
  }
  DevLog::Log(CATEGORY, "Core Restarting");
  // Saving stays off until the reload is done, so that restarting services do not write old data
  // back in between.
  core->save.SetEnableSaveGame(false);
  core->initializationState = InitializationState::Restarting;
  if (core->services) core->services->RestartServices();
  core->save.Reload();
  core->save.SetEnableSaveGame(true);
  DevLog::Log(CATEGORY, "Core Restart complete");
  core->initializationState = InitializationState::Initialized;
}

void Core::OnUpdate() {
  if (services) services->UpdateServices();
  save.HandleAutoSave();
}

void Core::OnPause(bool pauseStatus) {
  DevLog::Log(CATEGORY, "OnApplicationPause: {0}", pauseStatus);
  // A mobile system may end a paused app without a quit notice, so pausing saves.
  if (pauseStatus) save.SaveGame();
}

void Core::OnQuit() {
  DevLog::Log(CATEGORY, "OnApplicationQuit");
  // A save that throws a standard exception is logged and does not keep Shutdown from running.
  try {
    save.SaveGame();
  } catch (const std::exception& e) {
    DevLog::LogException(CATEGORY, e);
  }
  Shutdown();
}

void Core::Shutdown() {
  DevLog::Log(CATEGORY, "Shutdown");
  initializationState = InitializationState::ShuttingDown;
  if (services) services->DisableServices();
  save.OnShutdown();
  // Cleared after the two calls above, so services being disabled and the save manager can still
  // reach the core through Instance.
  if (g_instance == this) g_instance = nullptr;
  initializationState = InitializationState::ShutDown;
}

KV::Time::DateTime Core::CurrentTimeUtc() const {
  if (KV::Time::UnbiasedTime* clock = unbiasedTime.Get()) return clock->UtcNow();
  return KV::Time::DateTime::FromTicks(KV::Time::UnbiasedTime::DeviceUtcTicks(), KV::Time::DateTimeKind::Utc);
}

KV::Time::DateTime Core::CurrentTimeLocal() const {
  if (KV::Time::UnbiasedTime* clock = unbiasedTime.Get()) return clock->Now();
  return CurrentTimeUtc().ToLocalTime();
}

bool Core::TimeConfidenceHigh() const {
  if (KV::Time::UnbiasedTime* clock = unbiasedTime.Get()) return clock->ConfidenceIsHigh();
  return false;
}

}  // namespace Korvel
