/*
 * Turns a handler's state into a versioned wrapper for storage, and a stored wrapper, or its
 * absence, back into handler state.
 */
#include "framework/core/save_data_handler.h"

namespace Korvel::SaveDataExtensions {

SaveDataWrapper MakeWrapper(ISaveDataHandler& handler, bool clearDirty) {
  SaveDataWrapper wrapper(handler.GetSaveData(), handler.SaveDataVersion());
  // Runs after GetSaveData has returned, so a throw there leaves the handler dirty.
  if (clearDirty) handler.SetIsDirtySaveData(false);
  return wrapper;
}

std::optional<SaveDataWrapper> GetSaveDataWrapper(ISaveDataHandler& handler) {
  if (!handler.IsDirtySaveData()) return std::nullopt;
  return MakeWrapper(handler, false);
}

void CreateOrLoadSaveData(ISaveDataHandler& handler, const SaveDataWrapper* loaded) {
  if (loaded != nullptr) {
    handler.LoadSaveDataWrapper(loaded);
  } else {
    handler.CreateNewSaveData();
  }
}

}  // namespace Korvel::SaveDataExtensions
