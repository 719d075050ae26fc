#include "framework/core/core_save_upgrade.h"

#include "framework/core/json_storage.h"
#include "platform/storage/storage.h"

namespace Korvel {

void CoreSaveUpgrade_4_0_0::OnInitialize(Core& core) {
  saveGameManager = &core.save;
  saveGameManager->CreateOrLoadSaveData(true);
  if (saveGameManager->GetCoreVersion() > 0) return;

  platform::PreferencesStore& preferences = platform::PreferencesStore::Default();
  const std::string old = preferences.GetString(OLD_SAVE_KEY);
  if (!old.empty()) {
    if (auto strings = JSONStorage::DeserializeStringDictionary(old)) {
      for (const auto& [key, wrapper] : JSONStorage::ConvertToWrapperDictionary(*strings)) {
        saveGameManager->secure.SetObject(key, wrapper);
        // The handlers were loaded (with fresh, dirty data) before the conversion; the save
        // below would write that over the converted entry. Hand them the converted data now.
        if (ISaveDataHandler* handler = saveGameManager->FindHandler(key)) handler->LoadSaveDataWrapper(&wrapper);
      }
    }
  }
  // The converted entries are written before the old entry goes, so a failed write loses
  // nothing: the next start converts again.
  const bool saved = saveGameManager->SaveGame();
  if (!old.empty() && saved) {
    preferences.DeleteKey(OLD_SAVE_KEY);
    preferences.Save();
  }
}

}  // namespace Korvel
