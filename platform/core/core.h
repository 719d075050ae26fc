// The runtime's core room: scene objects and components, the engine loop, routines, time,
// events, random numbers, math, curves, text formatting, the log and application info.
#pragma once

#include "platform/core/animation_curve.h"
#include "platform/core/animator.h"
#include "platform/core/application.h"
#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/event.h"
#include "platform/core/format.h"
#include "platform/core/game_object.h"
#include "platform/core/gradient.h"
#include "platform/core/kept_heap.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/random.h"
#include "platform/core/resources.h"
#include "platform/core/routine.h"
#include "platform/core/runtime_library.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
