// Registers the effects room's components for templates and scenes.
#pragma once

namespace platform {
class AssetRegistry;
}

void RegisterEffectTypes(platform::AssetRegistry& registry);
