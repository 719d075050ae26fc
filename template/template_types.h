// Registers the template layer's settings assets, records, enumerations and components with the
// asset registry, under the names the files use.
#pragma once

#include <memory>

#include "framework/core/core.h"
#include "platform/assets/assets.h"

// The core settings asset (core/core.json, read by the framework's own loader) as an asset of
// the database, so the first scene's core component can name it.
class CoreSettingsAsset : public platform::SettingsAsset {
public:
  std::unique_ptr<Korvel::Core> core;
};

// Also registers the framework's scene components (the core component).
void RegisterTemplateTypes(platform::AssetRegistry& registry);
