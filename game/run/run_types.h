// Registers the run and progression rooms' components with the asset registry under the names the
// level, template and scene files use.
#pragma once

#include "platform/assets/assets.h"

void RegisterRunTypes(platform::AssetRegistry& registry);
