// What the type checks of the asset loader cannot see: rules across the game's settings assets
// that would otherwise surface as a move that does nothing, a crate with nothing inside or a
// dinosaur outside the size table. The asset check and the game's start-up both run them.
#pragma once

#include <vector>

#include "platform/assets/assets.h"

// Loads settings/game_settings.json from the database and returns every broken rule.
std::vector<platform::AssetError> CheckGameRules(platform::AssetDatabase& database);
