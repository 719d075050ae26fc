// Builds the model of a dinosaur for a screen: its menu template when it has one, else the visual
// part of its player template (the model its rig poses), without the body, triggers or logic.
#pragma once

#include "platform/core/core.h"

class DinoSettings;

// None when the dinosaur has neither template.
platform::GameObject* MakeDinoModel(const DinoSettings& settings, platform::Transform& parent);
