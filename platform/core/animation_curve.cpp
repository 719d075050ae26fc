/*
 * Evaluates key-framed curves and two-track gradients by finding the pair of keys around a time
 * and interpolating between them. Both searches need keys in ascending time order, so the curve
 * constructor and SetKeys sort, and AddKey inserts in place. The factory functions differ only in
 * the tangents they give their keys; Evaluate does the rest.
 */
#include "platform/core/animation_curve.h"

#include <algorithm>
#include <cmath>

namespace platform {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
  std::stable_sort(keys_.begin(), keys_.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

// Equal times would divide by zero, so that case keeps one key holding valueStart. Otherwise both
// inner tangents are the slope, which makes the cubic a straight line: from (0, 0) to (2, 4) the
// slope is 2, and time 1 gives 0.5 + 2 - 0.5 = 2.
AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd) {
  if (timeStart == timeEnd) return AnimationCurve({Keyframe{timeStart, valueStart, 0, 0}});
  const float tangent = (valueEnd - valueStart) / (timeEnd - timeStart);
  return AnimationCurve({Keyframe{timeStart, valueStart, 0.0f, tangent}, Keyframe{timeEnd, valueEnd, tangent, 0.0f}});
}

AnimationCurve AnimationCurve::Constant(float timeStart, float timeEnd, float value) {
  return AnimationCurve({Keyframe{timeStart, value, 0, 0}, Keyframe{timeEnd, value, 0, 0}});
}

// Flat tangents leave only the value terms of the cubic; from 0 to 1, a quarter of the way gives
// 0.15625.
AnimationCurve AnimationCurve::EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd) {
  return AnimationCurve({Keyframe{timeStart, valueStart, 0, 0}, Keyframe{timeEnd, valueEnd, 0, 0}});
}

// Returns the new key's index. A key at an already used time goes after the existing ones, the
// same order the stable sort gives.
int AnimationCurve::AddKey(Keyframe key) {
  auto it =
      std::upper_bound(keys_.begin(), keys_.end(), key.time, [](float t, const Keyframe& k) { return t < k.time; });
  const int index = static_cast<int>(it - keys_.begin());
  keys_.insert(it, key);
  return index;
}

float AnimationCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0.0f;
  if (keys_.size() == 1 || time <= keys_.front().time) return keys_.front().value;
  if (time >= keys_.back().time) return keys_.back().value;
  // The clamps above guarantee a key later than time and one at or before it, so both it and it -
  // 1 are valid.
  auto it = std::upper_bound(keys_.begin(), keys_.end(), time, [](float t, const Keyframe& k) { return t < k.time; });
  const Keyframe& b = *it;
  const Keyframe& a = *(it - 1);
  const float dt = b.time - a.time;
  if (dt <= 0.0f) return b.value;
  // Must come before the polynomial, where an infinite tangent would give infinity or NaN. The
  // left value holds until time reaches b.
  if (std::isinf(a.outTangent) || std::isinf(b.inTangent)) return a.value;
  const float t = (time - a.time) / dt;
  const float t2 = t * t;
  const float t3 = t2 * t;
  const float h00 = 2 * t3 - 3 * t2 + 1;
  const float h10 = t3 - 2 * t2 + t;
  const float h01 = -2 * t3 + 3 * t2;
  const float h11 = t3 - t2;
  // Tangents are slopes per unit of time, so dt scales them to the 0 to 1 range of t.
  return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

Gradient::Gradient()
    : colorKeys_{{Colors::White, 0.0f}, {Colors::White, 1.0f}}, alphaKeys_{{1.0f, 0.0f}, {1.0f, 1.0f}} {}

void Gradient::SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys) {
  colorKeys_ = std::move(colorKeys);
  alphaKeys_ = std::move(alphaKeys);
  std::stable_sort(colorKeys_.begin(), colorKeys_.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
  std::stable_sort(alphaKeys_.begin(), alphaKeys_.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
}

namespace {
template <typename Key, typename Value, typename Get>
Value Sample(const std::vector<Key>& keys, float time, Gradient::Mode mode, Value fallback, Get get) {
  if (keys.empty()) return fallback;
  if (time <= keys.front().time) return get(keys.front());
  if (time >= keys.back().time) return get(keys.back());
  for (std::size_t i = 1; i < keys.size(); ++i) {
    if (time <= keys[i].time) {
      // Fixed takes the key that ends the segment: with keys at 0, 0.4 and 1, time 0.2 returns the
      // one at 0.4.
      if (mode == Gradient::Mode::Fixed) return get(keys[i]);
      const float span = keys[i].time - keys[i - 1].time;
      const float t = span > 0.0f ? (time - keys[i - 1].time) / span : 1.0f;
      return get(keys[i - 1]) + (get(keys[i]) - get(keys[i - 1])) * t;
    }
  }
  return get(keys.back());
}
}  // namespace

// Colour and alpha are sampled apart, so their keys may differ in number and times. The alpha
// inside a key's colour is dropped; an empty list gives white or full opacity.
Color Gradient::Evaluate(float time) const {
  const glm::vec3 rgb =
      Sample(colorKeys_, time, mode, glm::vec3(1.0f), [](const GradientColorKey& k) { return glm::vec3(k.color); });
  const float alpha = Sample(alphaKeys_, time, mode, 1.0f, [](const GradientAlphaKey& k) { return k.alpha; });
  return Color(rgb, alpha);
}

}  // namespace platform
