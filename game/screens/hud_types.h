// Registers the in-run screens for scenes and templates: the HUD and its parts, the end screen,
// the pause screen, the floating health bars, and the animation and feedback components their
// layouts use.
#pragma once

#include "platform/assets/assets.h"

void RegisterHudTypes(platform::AssetRegistry& registry);
