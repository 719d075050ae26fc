// The interface toolkit: canvases and layout rectangles, graphics and texts, the pointer
// event system with its input module base, buttons, toggles, scroll views, the virtual
// joystick, tweens and the interface animator.
#pragma once

#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/joystick.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/tween.h"
#include "platform/ui/ui_animator.h"
