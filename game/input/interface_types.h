// Registers the interface components that scenes and templates may attach: canvases and their
// scalers and raycasters, layout boxes, images and circles, the event system with the game's
// touch input module, and the floating joystick.
#pragma once

#include "platform/assets/assets.h"

void RegisterInterfaceTypes(platform::AssetRegistry& registry);
