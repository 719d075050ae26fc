// The interface kit: text setters, click-guarded buttons and toggles, fill bars, counters,
// screen-shape adaptation, the splash fade, name labels, link clicking, lookups, and the
// text case utility.
#pragma once

#include "framework/ui_kit/save_slot_screens.h"
#include "framework/ui_kit/set_text.h"
#include "framework/ui_kit/smart_button.h"
#include "framework/ui_kit/string_case_utility.h"
#include "framework/ui_kit/widgets.h"
