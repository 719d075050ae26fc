// Registers the main menu's own components for scenes and templates: the snapping scroll list and
// the pieces of the dinosaur selection.
#pragma once

#include "platform/assets/assets.h"

void RegisterMenuTypes(platform::AssetRegistry& registry);
