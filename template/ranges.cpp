/*
 * Draws, clamps and interpolates between min and max without checking their order.
 */
#include "template/ranges.h"

#include "platform/core/core.h"

float MinMaxFloat::GetRandom() const { return platform::Random::Range(min, max); }
float MinMaxFloat::Clamp(float v) const { return platform::Mathf::Clamp(v, min, max); }
float MinMaxFloat::Lerp(float t) const { return min + (max - min) * platform::Mathf::Clamp01(t); }
float MinMaxFloat::InverseLerp(float v) const { return platform::Mathf::InverseLerp(min, max, v); }

int MinMaxInt::GetRandom() const { return platform::Random::Range(min, max); }
// The integer draw leaves out its upper end, so max + 1 lets max come up.
int MinMaxInt::GetRandomInclusive() const { return platform::Random::Range(min, max + 1); }
int MinMaxInt::Clamp(int v) const { return platform::Mathf::Clamp(v, min, max); }
int MinMaxInt::Lerp(float t) const {
  const float fmin = static_cast<float>(min);
  const float fmax = static_cast<float>(max);
  // With min 0 and max 5, t = 0.5 gives 2.5, rounded to 2; t = 2 gives 10, clamped to 5.
  return Clamp(platform::Mathf::RoundToInt(fmin - fmin * t + fmax * t));
}
