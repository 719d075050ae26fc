// What the save manager needs from every part of the application that keeps save data, and
// the record in which one handler's data is stored.
#pragma once

#include <optional>
#include <string>

namespace Korvel {

// One handler's blob and the version of its layout, stored under the handler's key.
struct SaveDataWrapper {
  std::optional<std::string> data;  // none: nothing to write
  int version = 0;

  SaveDataWrapper() = default;
  SaveDataWrapper(std::optional<std::string> blob, int layoutVersion) : data(std::move(blob)), version(layoutVersion) {}
  bool operator==(const SaveDataWrapper&) const = default;

  static constexpr const char* XmlTypeName = "SaveDataWrapper";
  template <typename Self, typename Visit>
  static void XmlFields(Self& self, Visit& visit) {
    visit("data", self.data);
    visit("version", self.version);
  }
};

class SaveGameManager;

class ISaveDataHandler {
public:
  ISaveDataHandler() = default;
  ISaveDataHandler(const ISaveDataHandler&) = delete;
  ISaveDataHandler& operator=(const ISaveDataHandler&) = delete;
  // A handler that goes away first takes itself out of its save manager's list.
  virtual ~ISaveDataHandler();
  virtual std::string SaveDataKey() const = 0;  // unique among handlers
  virtual int SaveDataVersion() const = 0;
  virtual bool IsDirtySaveData() const = 0;
  virtual void SetIsDirtySaveData(bool value) = 0;
  virtual void CreateNewSaveData() = 0;
  // The data as text, or none when there is nothing to write.
  virtual std::optional<std::string> GetSaveData() = 0;
  // GetSaveData's text written into out (its content replaced), false for none. The save
  // manager asks this on every save; a handler saved often writes into out's kept memory.
  virtual bool WriteSaveData(std::string& out) {
    std::optional<std::string> data = GetSaveData();
    if (!data) return false;
    out.assign(*data);
    return true;
  }
  virtual void LoadSaveDataWrapper(const SaveDataWrapper* loaded) = 0;
  // After a restart; loaded may be null.
  virtual void ReloadSaveDataWrapper(const SaveDataWrapper* loaded) = 0;

private:
  friend class SaveGameManager;
  SaveGameManager* registeredWith_ = nullptr;  // kept up to date by the manager on both sides
};

namespace SaveDataExtensions {
// A wrapper from the handler: version and data; the dirty flag is cleared only when asked.
SaveDataWrapper MakeWrapper(ISaveDataHandler& handler, bool clearDirty = false);
// None when the handler is not dirty; the dirty flag is left as it is.
std::optional<SaveDataWrapper> GetSaveDataWrapper(ISaveDataHandler& handler);
// Loads when there is a stored wrapper, otherwise makes fresh data.
void CreateOrLoadSaveData(ISaveDataHandler& handler, const SaveDataWrapper* loaded);
}  // namespace SaveDataExtensions

}  // namespace Korvel
