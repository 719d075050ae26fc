// The game's save storage on a data folder, set up as the game sets it up, for the commands that
// read or change a save.
#pragma once

#include <string>

#include "framework/core/core.h"

namespace chompton_tool {

// Points the storage at `dataDir` (empty: the game's default folder) and `assets` (empty: as
// found), loads the project keys and readies the cipher; the storage is not loaded yet. Returns
// why it could not, or an empty text.
std::string PrepareStorage(const std::string& dataDir, const std::string& assets, Korvel::SecureStorage& storage);

}  // namespace chompton_tool
