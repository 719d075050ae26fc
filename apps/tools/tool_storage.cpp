/*
 * Readies a SecureStorage for the tool commands: it sets the process-wide folders first, then
 * loads the keys, then builds the cipher from them, and stops at the first step that fails.
 */
#include "apps/tools/tool_storage.h"

#include <memory>

#include "platform/core/core.h"

namespace chompton_tool {

std::string PrepareStorage(const std::string& dataDir, const std::string& assets, Korvel::SecureStorage& storage) {
  using Korvel::SecureStorage;
  platform::Application::SetPersistentDataPath(dataDir.empty() ? platform::Application::DefaultPersistentDataPath()
                                                               : dataDir);
  if (!assets.empty()) SecureStorage::SetAssetsFolder(assets);
  if (!storage.LoadKeysFromSettings()) return "cannot read the project keys from " + SecureStorage::CoreSettingsPath();
  // A keystore the caller has already set is kept.
  if (!storage.keystore) storage.keystore = std::make_unique<Korvel::AESEncryption>();
  // An unencrypted storage skips this, so its keys are not tested.
  if (storage.encrypted && !storage.keystore->LoadData(storage.key1, storage.key2))
    return "the key material in " + SecureStorage::CoreSettingsPath() + " makes no cipher";
  return {};
}

}  // namespace chompton_tool
