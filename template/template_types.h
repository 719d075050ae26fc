// Registers the template layer's settings assets, records, enumerations and components with the
// asset registry, under the names the files use.
#pragma once

#include "platform/assets/assets.h"

void RegisterTemplateTypes(platform::AssetRegistry& registry);
