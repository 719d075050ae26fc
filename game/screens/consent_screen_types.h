// The consent prompt's types as the scene names them.
#pragma once

namespace platform {
class AssetRegistry;
}

// Needs the text types of RegisterScreenTypes registered before it.
void RegisterConsentScreenTypes(platform::AssetRegistry& registry);
