/*
 * Passes each save-store call on to the store that PreferencesStore::Default() returns and keeps
 * no values of its own, so controllers of this class share one set of values.
 */
#include "framework/core/preferences_controller.h"

#include "platform/storage/storage.h"

namespace Korvel {

using platform::PreferencesStore;

// The flag is left unnamed because nothing depends on it: Save(true) and Save(false) commit in the
// same way.
bool PreferencesController::Save(bool /*useBackup*/) { return PreferencesStore::Default().Save(); }
int PreferencesController::GetInt(std::string_view key, int defaultValue) {
  return PreferencesStore::Default().GetInt(key, defaultValue);
}
std::string PreferencesController::GetString(std::string_view key, std::string_view defaultValue) {
  return PreferencesStore::Default().GetString(key, defaultValue);
}
bool PreferencesController::HasKey(std::string_view key) { return PreferencesStore::Default().HasKey(key); }
void PreferencesController::SetInt(std::string_view key, int value) { PreferencesStore::Default().SetInt(key, value); }
void PreferencesController::SetString(std::string_view key, std::string_view value) {
  PreferencesStore::Default().SetString(key, value);
}

}  // namespace Korvel
