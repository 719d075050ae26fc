// Tweens for interface values: a value driven from its current state to a goal over a
// duration with an easing, optional delay, loops and completion callback. Tweens advance
// once per frame before the fixed steps; a tween bound to an object dies with it.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/ui/graphic.h"

namespace platform {

enum class Ease {
  Linear = 0,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InSine,
  OutSine,
  InOutSine,
  InBack,
  OutBack,
  OutBounce,
  OutElastic
};
float Evaluate(Ease ease, float t);

enum class LoopType { Restart = 0, Yoyo = 1 };

class Tween {
public:
  Tween() = default;
  explicit Tween(std::uint64_t id) : id_(id) {}
  bool IsActive() const;
  bool IsPlaying() const;
  // Ends the tween; with complete the value jumps to the goal and OnComplete runs.
  void Kill(bool complete = false);
  Tween& SetEase(Ease ease);
  Tween& SetDelay(float seconds);
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);  // -1: forever
  Tween& SetUpdate(bool ignoreTimeScale);
  Tween& SetTarget(const Object& target);
  Tween& OnComplete(std::function<void()> callback);
  Tween& OnUpdate(std::function<void()> callback);
  float Elapsed() const;
  std::uint64_t id() const { return id_; }

private:
  std::uint64_t id_ = 0;
};

namespace Tweens {
// The generic form: reads the start value when the tween starts (after its delay).
Tween To(std::function<float()> getter, std::function<void(float)> setter, float end, float duration);
Tween To(std::function<Vector2()> getter, std::function<void(Vector2)> setter, Vector2 end, float duration);
Tween To(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 end, float duration);
Tween To(std::function<Color()> getter, std::function<void(Color)> setter, Color end, float duration);

Tween Fade(CanvasGroup& group, float alpha, float duration);
Tween Fade(Graphic& graphic, float alpha, float duration);
Tween ColorTo(Graphic& graphic, Color color, float duration);
Tween FillAmount(Image& image, float amount, float duration);
Tween AnchorPos(RectTransform& rect, Vector2 position, float duration);
Tween SizeDelta(RectTransform& rect, Vector2 size, float duration);
Tween Scale(Transform& transform, Vector3 scale, float duration);
Tween LocalMove(Transform& transform, Vector3 position, float duration);

// Kills every tween bound to the object; returns how many.
int Kill(const Object& target, bool complete = false);
void KillAll();
int ActiveCount();
// Advances every tween; the engine hook calls it each frame.
void Update(float deltaTime, float unscaledDeltaTime);
}  // namespace Tweens

}  // namespace platform
