// The game reads its version with the framework's AppVersion: one parser for save conversions
// and version checks on both layers.
#pragma once

#include "framework/core/core.h"

using AppVersion = Korvel::AppVersion;
