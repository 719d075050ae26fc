/*
 * Turns one pointer's press, drag and release into a stick direction. OnPointerDown claims the
 * pointer, moves the ring under it and runs OnDrag at once, so the first touch already gives a
 * reading. OnDrag stores the raw tilt in input_, and snapping is applied only when Horizontal or
 * Vertical reads it. Release clears that state for both a lifted pointer and a disabled component.
 */
#include "platform/ui/joystick.h"

#include <cmath>

namespace platform {

void FloatingJoystick::Start() {
  if (RectTransform* bg = background.Get(); bg != nullptr && hideWhenReleased) bg->gameObject().SetActive(false);
}

// Both axes judge the whole tilt, giving eight directions: (0.3, 0.9) lies about 18 degrees from
// up, so horizontal reads 0 while vertical reads 1.
float FloatingJoystick::Snap(float value, int axis) const {
  if (value == 0.0f) return 0.0f;
  if (axisOptions != AxisOptions::Both) return value > 0.0f ? 1.0f : -1.0f;
  const float angle = Vec2::Angle(input_, axis == 0 ? Vector2(0.0f, 1.0f) : Vector2(1.0f, 0.0f));
  if (angle < 22.5f || angle > 157.5f) return 0.0f;
  return value > 0.0f ? 1.0f : -1.0f;
}

float FloatingJoystick::Horizontal() const { return snapX ? Snap(input_.x, 0) : input_.x; }
float FloatingJoystick::Vertical() const { return snapY ? Snap(input_.y, 1) : input_.y; }

void FloatingJoystick::OnPointerDown(PointerEventData& data) {
  if (pressed_) return;  // the first finger owns the stick
  RectTransform* bg = background.Get();
  if (bg == nullptr) return;
  pressed_ = true;
  pointerId_ = data.pointerId;
  // The ring centres on the touch: place it in its parent's space.
  if (RectTransform* parent = bg->parentRect()) {
    Vector2 local;
    RectTransformUtility::ScreenPointToLocalPointInRectangle(*parent, data.position, local);
    const Rect pr = parent->rect();
    // Inverse of the sum in RectTransform::ApplySelf: taking the anchor reference off the touch
    // leaves the anchored position that puts the ring's pivot there.
    const Vector2 anchorRef =
        pr.min() + (bg->anchorMin() + (bg->anchorMax() - bg->anchorMin()) * bg->pivot()) * pr.size();
    bg->SetAnchoredPosition(local - anchorRef);
  }
  bg->gameObject().SetActive(true);
  OnDrag(data);
}

void FloatingJoystick::OnDrag(PointerEventData& data) {
  if (!pressed_ || data.pointerId != pointerId_) return;
  RectTransform* bg = background.Get();
  if (bg == nullptr) return;
  // The conversion below goes through the ring's Transform, so its position must be current.
  bg->ApplyLayout();
  Vector2 local;
  RectTransformUtility::ScreenPointToLocalPointInRectangle(*bg, data.position, local);
  const Rect r = bg->rect();
  const Vector2 radius = r.size() * 0.5f;
  const Vector2 centre = r.center();
  // Measured in ring radii: 50 units right in a ring 200 wide gives 0.5. The floor avoids dividing
  // by zero for an empty ring.
  Vector2 v((local.x - centre.x) / std::max(radius.x, 1e-3f), (local.y - centre.y) / std::max(radius.y, 1e-3f));
  if (axisOptions == AxisOptions::Horizontal) v.y = 0.0f;
  if (axisOptions == AxisOptions::Vertical) v.x = 0.0f;
  const float magnitude = Vec2::Magnitude(v);
  // Tilt past the dead zone is not rescaled: with a zone of 0.2, 0.25 stays 0.25.
  if (magnitude > deadZone) {
    if (magnitude > 1.0f) v /= magnitude;
  } else {
    v = Vector2(0.0f);
  }
  input_ = v;
  if (RectTransform* h = handle.Get()) h->SetAnchoredPosition(input_ * radius * handleRange);
}

void FloatingJoystick::OnPointerUp(PointerEventData& data) {
  if (!pressed_ || data.pointerId != pointerId_) return;
  Release();
}

void FloatingJoystick::Release() {
  pressed_ = false;
  input_ = Vector2(0.0f);
  if (RectTransform* h = handle.Get()) h->SetAnchoredPosition(Vector2(0.0f));
  if (RectTransform* bg = background.Get(); bg != nullptr && hideWhenReleased) bg->gameObject().SetActive(false);
}

// Without this, pressed_ could stay set and OnPointerDown would refuse later touches.
void FloatingJoystick::OnDisable() {
  if (pressed_) Release();
}

}  // namespace platform
