// Colour gradients live beside the curves.
#pragma once

#include "platform/core/animation_curve.h"
