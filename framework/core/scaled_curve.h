// A curve with a factor: Evaluate(t) is curve(t) x scale.
#pragma once

#include "platform/core/core.h"

namespace Korvel {

struct ScaledCurve {
  float scale = 1.0f;
  platform::AnimationCurve curve;

  ScaledCurve() = default;
  // The two-key curve (0, firstValue) -> (secondTime, secondValue) with flat tangents.
  ScaledCurve(float firstValue, float secondTime, float secondValue)
      : curve({platform::Keyframe{0.0f, firstValue, 0.0f, 0.0f},
               platform::Keyframe{secondTime, secondValue, 0.0f, 0.0f}}) {}

  float Evaluate(float t) const { return curve.Evaluate(t) * scale; }
};

}  // namespace Korvel
