// Registers the screens' components for scenes and templates: the main menu and its dinosaur
// stand, and the widgets the screens are made of (texts and their setters, click-guarded buttons)
// plus the fixed virtual camera of a screen's 3D view.
#pragma once

#include "platform/assets/assets.h"

void RegisterScreenTypes(platform::AssetRegistry& registry);
