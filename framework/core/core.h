// The core: the first thing that runs and the last that stops. The core settings asset
// lists the services; starting it makes and initializes them, takes the network clock,
// tells the start-up listeners and loads the save. Everything else reaches services and the
// save manager through Core::Instance().
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/date_time.h"
#include "framework/core/dev_log.h"
#include "framework/core/save_game_manager.h"
#include "framework/core/service.h"
#include "framework/core/service_locator.h"
#include "framework/core/unbiased_time.h"
#include "platform/core/core.h"

namespace Korvel {

class Core;

enum class InitializationState : std::int32_t {
  NotInitialized = 0,
  Initializing = 1,
  Restarting = 2,
  Initialized = 3,
  ShuttingDown = 4,
  ShutDown = 5,
};
const char* InitializationStateName(InitializationState state);

// Stack-trace level of each log kind.
struct StackTraceVerbosity {
  platform::StackTraceLogType log = platform::StackTraceLogType::ScriptOnly;
  platform::StackTraceLogType warning = platform::StackTraceLogType::ScriptOnly;
  platform::StackTraceLogType error = platform::StackTraceLogType::ScriptOnly;
  platform::StackTraceLogType assert = platform::StackTraceLogType::ScriptOnly;
  platform::StackTraceLogType exception = platform::StackTraceLogType::ScriptOnly;
  bool operator==(const StackTraceVerbosity&) const = default;
};

namespace CoreInitialized {
// A listener asset told once the services are initialized.
class CoreInitializedEventListener {
public:
  virtual ~CoreInitializedEventListener() = default;
  virtual void OnInitialize(Core& core) = 0;
};
}  // namespace CoreInitialized

class Core {
public:
  static constexpr const char* CATEGORY = "Core";
  using ListenerId = platform::Event<>::ListenerId;

  Core();
  ~Core();
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  static Core* Instance();
  bool IsInitialized() const { return initializationState == InitializationState::Initialized; }
  InitializationState State() const { return initializationState; }

  // Start-up. Throws (ServiceInitializationException) when a service fails to initialize;
  // the state then stays Initializing.
  void Initialize();

  template <typename T>
  static T* GetService() {
    Core* core = Instance();
    if (core == nullptr) {
      DevLog::LogError(CATEGORY, "Core instance could not be found!");
      return nullptr;
    }
    if (!core->services) {
      DevLog::LogError(CATEGORY, "Core has not been initialized!");
      return nullptr;
    }
    return core->services->GetService<T>();
  }

  // For InjectServices listeners. A service added after start-up is not initialized here.
  void AddService(ITarpService& service);
  void AddService(std::unique_ptr<ITarpService> service);

  // Runs the listener once the core is initialized: at once when the current core already
  // is (then 0 comes back and nothing is kept), otherwise once, at the end of start-up.
  static ListenerId AddOnInitialized(std::function<void()> listener);
  static void RemoveOnInitialized(ListenerId id);
  static std::size_t PendingOnInitializedCount();
  // Run after the creators made their services and before any is initialized.
  platform::Event<>& InjectServices() { return injectServices_; }

  // Acts on the current core: reloads the save data and restarts restartable services.
  static void Restart();

  void OnUpdate();
  void OnPause(bool pauseStatus);
  void OnQuit();

  // The network clock's time; never blocks. Before the clock exists the device clock answers.
  KV::Time::DateTime CurrentTime() const { return CurrentTimeUtc(); }
  KV::Time::DateTime CurrentTimeUtc() const;
  KV::Time::DateTime CurrentTimeLocal() const;
  bool TimeConfidenceHigh() const;

  // The game's destroy-save action calls this; it does nothing.
  void ClearSaveAndQuit() {}

  ServiceLocator* Services() const { return services.get(); }

  // Settings (from the asset).
  std::vector<std::unique_ptr<ServiceCreator>> serviceCreators;
  std::vector<std::unique_ptr<CoreInitialized::CoreInitializedEventListener>> onInitialize;
  int restartTimeoutMinutes = 120;  // kept for the asset; nothing reads it
  StackTraceVerbosity editorStackTraceVerbosity;
  StackTraceVerbosity androidStackTraceVerbosity;
  StackTraceVerbosity iosStackTraceVerbosity;
  // The network clock's server, retries, period and time-out.
  KV::Time::UnbiasedTimeSettings networkTime;
  SaveGameManager save;

private:
  void ApplyStackTraceVerbosity();
  void Shutdown();

  InitializationState initializationState = InitializationState::NotInitialized;
  platform::Ref<KV::Time::UnbiasedTime> unbiasedTime;
  std::unique_ptr<ServiceLocator> services;
  platform::Event<> injectServices_;
};

}  // namespace Korvel

// The rest of the room's interface: code outside the framework core includes this header only.
#include "framework/core/aes_encryption.h"
#include "framework/core/animator_parameter.h"
#include "framework/core/app_version.h"
#include "framework/core/base_save_controller.h"
#include "framework/core/core_asset.h"
#include "framework/core/core_behaviour.h"
#include "framework/core/core_save_upgrade.h"
#include "framework/core/exceptions.h"
#include "framework/core/json_storage.h"
#include "framework/core/network_time_utility.h"
#include "framework/core/preferences_controller.h"
#include "framework/core/save_data_handler.h"
#include "framework/core/save_slots.h"
#include "framework/core/scaled_curve.h"
#include "framework/core/secure_storage.h"
#include "framework/core/serializable_dictionary.h"
#include "framework/core/serialization_utility.h"
#include "framework/core/service_with_save.h"
#include "framework/core/xml_utility.h"
#include "framework/core/zip_utility.h"
