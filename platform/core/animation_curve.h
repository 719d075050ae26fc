// Key-framed curves (cubic Hermite between keys, clamped outside them) and colour
// gradients, because many tunables are curves. An empty curve evaluates to 0.
#pragma once

#include <vector>

#include "platform/core/math.h"

namespace platform {

struct Keyframe {
  float time = 0.0f;
  float value = 0.0f;
  float inTangent = 0.0f;
  float outTangent = 0.0f;
};

class AnimationCurve {
public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys);
  static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
  static AnimationCurve Constant(float timeStart, float timeEnd, float value);
  static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);

  // Keys are kept sorted by time. An infinite tangent makes the segment a step.
  float Evaluate(float time) const;
  int AddKey(Keyframe key);
  const std::vector<Keyframe>& keys() const { return keys_; }
  int length() const { return static_cast<int>(keys_.size()); }

private:
  std::vector<Keyframe> keys_;
};

struct GradientColorKey {
  Color color{1.0f};
  float time = 0.0f;
};
struct GradientAlphaKey {
  float alpha = 1.0f;
  float time = 0.0f;
};

class Gradient {
public:
  enum class Mode { Blend, Fixed };
  Gradient();
  void SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys);
  Color Evaluate(float time) const;
  const std::vector<GradientColorKey>& colorKeys() const { return colorKeys_; }
  const std::vector<GradientAlphaKey>& alphaKeys() const { return alphaKeys_; }
  Mode mode = Mode::Blend;

private:
  std::vector<GradientColorKey> colorKeys_;
  std::vector<GradientAlphaKey> alphaKeys_;
};

}  // namespace platform
