// Keeps the save data of every registered handler: each handler's blob is wrapped with its
// version, stored under the handler's key in the secure storage, and the storage is written
// on request, every autoSaveInterval seconds of real time, on pause and at quit.
#pragma once

#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/save_data_handler.h"
#include "framework/core/save_encoder.h"
#include "framework/core/secure_storage.h"

namespace Korvel {

class SaveGameManager {
public:
  static constexpr const char* LOG_CATEGORY = "SaveManager";
  static constexpr int CurrentVersion = 1;
  static constexpr const char* SAVEKEY_COREVERSION = "CoreVersion";

  SaveGameManager() = default;
  SaveGameManager(const SaveGameManager&) = delete;
  SaveGameManager& operator=(const SaveGameManager&) = delete;
  // The handlers still registered forget this manager.
  ~SaveGameManager();

  SecureStorage secure;
  float autoSaveInterval = 120.0f;  // seconds; 1 or less switches auto-save off

  void Initialize();
  // Registration during a reload is refused. Once the storage is loaded, the handler's data
  // is loaded (or made) at once.
  void RegisterSaveGameHandler(ISaveDataHandler& handler);
  // Takes the handler out of the list; its stored entry stays. Nothing when it is not listed.
  void UnregisterSaveGameHandler(ISaveDataHandler& handler);
  void CreateOrLoadSaveData(bool skipReload = false);
  // One write of the storage with every dirty handler's data. True when the storage holds the
  // save: written now, or already holding it when nothing changed since the last write.
  bool SaveGame();
  void Reload();
  void ClearSave();
  // Saves, then returns the raw preferences entry of the current slot (the encoded blob).
  std::string ExportSaveData();
  // Writes a raw blob as the current slot's entry and loads it. A blob this storage cannot
  // read is refused (logged, false) and the current save stays as it was.
  bool ImportSaveData(const std::string& data);
  void HandleAutoSave();
  void RestartAutoSaveTimer();
  int GetCoreVersion();
  void SetCoreVersion(int version);
  bool EnableSaveGame() const { return enableSaveGame; }
  void SetEnableSaveGame(bool value) { enableSaveGame = value; }
  std::string PreferenceKey() const { return secure.PreferenceKey(); }
  void OnShutdown();

  // The wrapper stored under key; none when absent or unreadable.
  std::optional<SaveDataWrapper> ReadWrapper(const std::string& key);
  bool IsReloading() const { return isReloading; }
  float NextAutoSaveTime() const { return nextAutoSaveTime; }
  const std::vector<std::pair<std::string, ISaveDataHandler*>>& DataHandlers() const { return dataHandlers; }
  ISaveDataHandler* FindHandler(const std::string& key) const;

private:
  // In order of first registration.
  std::vector<std::pair<std::string, ISaveDataHandler*>> dataHandlers;
  bool enableSaveGame = false;
  bool isReloading = false;
  SaveEncoder wrapperEncoder_;
  std::string handlerData_;  // the handler's text being saved; keeps its memory
  float nextAutoSaveTime = std::numeric_limits<float>::max();
};

}  // namespace Korvel
