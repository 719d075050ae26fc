/*
 * Moves save data between the registered handlers and the secure storage. Handlers are held as raw
 * pointers, with a link back to the manager, and both sides clear their end when one goes away.
 * CreateOrLoadSaveData has to run before SaveGame does anything, because it prepares the storage,
 * hands each handler its stored wrapper and only then enables saving. SaveGame collects the dirty
 * handlers' text into the storage and writes it once; HandleAutoSave leads to the same path when
 * its deadline has passed.
 */
#include "framework/core/save_game_manager.h"

#include "framework/core/dev_log.h"
#include "platform/core/core.h"
#include "platform/storage/storage.h"

namespace Korvel {

ISaveDataHandler::~ISaveDataHandler() {
  if (registeredWith_ != nullptr) registeredWith_->UnregisterSaveGameHandler(*this);
}

SaveGameManager::~SaveGameManager() {
  // A handler may outlive the manager; with the link cleared, its destructor does not call into a
  // destroyed object.
  for (auto& [key, handler] : dataHandlers) handler->registeredWith_ = nullptr;
}

void SaveGameManager::Initialize() { isReloading = false; }

void SaveGameManager::UnregisterSaveGameHandler(ISaveDataHandler& handler) {
  // Compares addresses, not keys: this also runs from the handler's base destructor, where the
  // derived SaveDataKey can no longer be called.
  std::erase_if(dataHandlers, [&handler](const auto& entry) { return entry.second == &handler; });
  if (handler.registeredWith_ == this) handler.registeredWith_ = nullptr;
}

ISaveDataHandler* SaveGameManager::FindHandler(const std::string& key) const {
  for (const auto& [name, handler] : dataHandlers) {
    if (name == key) return handler;
  }
  return nullptr;
}

// Undoes what wrapperEncoder_ produced: Base64, then XML. The false and nullptr match the encoder,
// which neither compresses nor encrypts a wrapper. Malformed text that makes a decoder throw
// counts as no wrapper, so the handler starts with fresh data.
std::optional<SaveDataWrapper> SaveGameManager::ReadWrapper(const std::string& key) {
  if (!secure.IsInitialized()) return std::nullopt;
  const std::string text = secure.GetString(key);
  if (text.empty()) return std::nullopt;
  try {
    const Bytes bytes = SerializationUtility::FromStringBase64(text);
    const std::string xml = SerializationUtility::DecodeToXml(bytes, false, nullptr);
    SaveDataWrapper wrapper;
    if (XmlUtility::DeserializeXML(wrapper, platform::Xml::ReadFragment(xml))) return wrapper;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

void SaveGameManager::RegisterSaveGameHandler(ISaveDataHandler& handler) {
  const std::string key = handler.SaveDataKey();
  if (isReloading) {
    DevLog::LogError(key, "RegisterSaveGameHandler not allowed to be called during Reload / ReloadSaveData");
    return;
  }
  // One manager at a time: a handler registered elsewhere leaves that list first.
  if (handler.registeredWith_ != nullptr && handler.registeredWith_ != this) {
    handler.registeredWith_->UnregisterSaveGameHandler(handler);
  }
  handler.registeredWith_ = this;
  bool replaced = false;
  for (auto& [name, existing] : dataHandlers) {
    if (name == key) {
      // The displaced handler is no longer in the list, so the manager's destructor could not
      // clear its link later; it has to happen here.
      if (existing != &handler) existing->registeredWith_ = nullptr;
      existing = &handler;
      replaced = true;
    }
  }
  if (!replaced) dataHandlers.emplace_back(key, &handler);
  if (secure.IsInitialized()) {
    const auto wrapper = ReadWrapper(key);
    SaveDataExtensions::CreateOrLoadSaveData(handler, wrapper ? &*wrapper : nullptr);
  }
}

void SaveGameManager::CreateOrLoadSaveData(bool skipReload) {
  if (skipReload && secure.IsInitialized()) return;
  secure.Initialize();
  // A copy: a handler may register another while it loads.
  const auto handlers = dataHandlers;
  for (const auto& [key, handler] : handlers) {
    const auto wrapper = ReadWrapper(key);
    SaveDataExtensions::CreateOrLoadSaveData(*handler, wrapper ? &*wrapper : nullptr);
  }
  // Saving is enabled only after the handlers have been loaded, so SaveGame cannot store their
  // state from before the load.
  enableSaveGame = true;
  RestartAutoSaveTimer();
}

bool SaveGameManager::SaveGame() {
  if (!enableSaveGame) {
    DevLog::LogWarning(LOG_CATEGORY, "SaveData called while disabled, ignoring");
    return false;
  }
  for (const auto& [key, handler] : dataHandlers) {
    if (!handler->IsDirtySaveData()) continue;
    // What SetObject stores for the handler's wrapper, written into the manager's own buffers.
    if (!handler->WriteSaveData(handlerData_)) continue;
    secure.SetString(key, wrapperEncoder_.Wrapper(handlerData_, handler->SaveDataVersion()));
  }
  SetCoreVersion(CurrentVersion);
  // The deadline moves before the write, so a failed write is tried again after a full interval
  // and not at the next HandleAutoSave call.
  RestartAutoSaveTimer();
  // Nothing new: the newest entry already holds this save, and writing it again would push the
  // previous save out of the ring.
  if (secure.IsInitialized() && !secure.hasChanged) return true;
  return secure.Save(true);
}

void SaveGameManager::Reload() {
  DevLog::Log(LOG_CATEGORY, "Reloading");
  secure.Load();
  // The loop below walks dataHandlers itself, not a copy. Registering a handler could grow the
  // vector and invalidate the iteration, so RegisterSaveGameHandler refuses while this flag is
  // set.
  isReloading = true;
  for (const auto& [key, handler] : dataHandlers) {
    DevLog::Log(LOG_CATEGORY, "Loading " + key);
    const auto wrapper = ReadWrapper(key);
    handler->ReloadSaveDataWrapper(wrapper ? &*wrapper : nullptr);
  }
  isReloading = false;
}

void SaveGameManager::ClearSave() { secure.ClearSave(); }

std::string SaveGameManager::ExportSaveData() {
  SaveGame();
  return platform::PreferencesStore::Default().GetString(secure.PreferenceKey());
}

bool SaveGameManager::ImportSaveData(const std::string& data) {
  // Written blindly, an unreadable blob would replace the newest good save and the game would
  // go on from the older backup.
  const AesCbc* cipher = secure.Cipher();
  AESEncryption keys;  // before the storage's first Initialize there is no cipher yet
  // The cipher made here belongs to keys, a local that lives to the end of the function, so the
  // pointer stays valid for the trial decode.
  if (secure.encrypted && cipher == nullptr && secure.AreKeysSet() && keys.LoadData(secure.key1, secure.key2)) {
    cipher = &*keys.encryption;
  }
  if (!SecureStorage::DeserializeData(data, secure.compressed, cipher)) {
    DevLog::LogError(LOG_CATEGORY, "ImportSaveData refused: the data is not a save this storage can read");
    return false;
  }
  platform::PreferencesStore& store = platform::PreferencesStore::Default();
  store.SetString(secure.PreferenceKey(), data);
  if (!store.Save()) return false;
  // With false the handlers are loaded again even though the storage may already be initialized.
  CreateOrLoadSaveData(false);
  return true;
}

void SaveGameManager::HandleAutoSave() {
  if (platform::Time::RealtimeSinceStartup() > nextAutoSaveTime) SaveGame();
}

void SaveGameManager::RestartAutoSaveTimer() {
  // With the default interval of 120, a save at 300 seconds lets the next automatic one run once
  // the clock is past 420.
  if (autoSaveInterval > 1.0f) nextAutoSaveTime = platform::Time::RealtimeSinceStartup() + autoSaveInterval;
}

int SaveGameManager::GetCoreVersion() { return secure.IsInitialized() ? secure.GetInt(SAVEKEY_COREVERSION, 0) : 0; }

void SaveGameManager::SetCoreVersion(int version) { secure.SetInt(SAVEKEY_COREVERSION, version); }

void SaveGameManager::OnShutdown() { secure.OnShutdown(); }

}  // namespace Korvel
