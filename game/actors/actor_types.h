// Registers the actors' components and their fields with the asset registry, so templates can
// declare civilians, obstacles and their primitive models as data.
#pragma once

#include "platform/assets/assets.h"

void RegisterActorTypes(platform::AssetRegistry& registry);
