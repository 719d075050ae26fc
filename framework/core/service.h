// The contracts every service of the core fulfils, and the settings-asset bases most
// services derive from (the asset is its own service).
#pragma once

#include <memory>
#include <string>

namespace Korvel {

class ISaveDataHandler;

class ITarpService {
public:
  virtual ~ITarpService() = default;
  virtual void Initialize() = 0;
  virtual void Disable() = 0;
  virtual bool IsInitialized() const = 0;
};

// Called once per frame update by the core.
class IUpdatable {
public:
  virtual ~IUpdatable() = default;
  virtual void UpdateService() = 0;
};

// Called when the core restarts (after a save slot was loaded).
class IRestartable {
public:
  virtual ~IRestartable() = default;
  virtual void Restart() = 0;
};

// A save-data record is told which handler owns it after it is made or loaded.
class ITarpSaveData {
public:
  virtual ~ITarpSaveData() = default;
  virtual void Initialize(ISaveDataHandler& handler) = 0;
};

// A settings asset listed in the core asset that makes one service. The creator keeps
// ownership of what it makes; the core owns the creators for the life of the process.
class ServiceCreator {
public:
  virtual ~ServiceCreator() = default;
  virtual ITarpService* CreateService() = 0;
};

// A service that is its own creator.
class BaseTarpService : public ServiceCreator, public ITarpService {
public:
  ITarpService* CreateService() override { return this; }
  // The service's name and its save key.
  virtual std::string ServiceKey() const = 0;
  // The asset-enabled hook: an asset that is (re)loaded starts uninitialized.
  virtual void OnEnable() { isInitialized = false; }
  bool IsInitialized() const override { return isInitialized; }
  virtual void SetIsInitialized(bool value) { isInitialized = value; }
  void Initialize() override { isInitialized = true; }
  void Disable() override { isInitialized = false; }

protected:
  bool isInitialized = false;
};

template <typename TSettings>
class BaseTarpServiceWithSettings : public BaseTarpService {
public:
  virtual const TSettings& Settings() const { return settings; }
  virtual void SetSettings(const TSettings& value) { settings = value; }
  void OverrideSettings(const TSettings& value) { SetSettings(value); }

protected:
  TSettings settings{};
};

}  // namespace Korvel
