// A floating virtual joystick: the ring appears where the finger lands and the direction is
// the handle's offset from the ring's centre, a 2-vector of length 0..1.
#pragma once

#include "platform/ui/event_system.h"

namespace platform {

class FloatingJoystick : public Component, public IPointerDownHandler, public IDragHandler, public IPointerUpHandler {
public:
  enum class AxisOptions { Both = 0, Horizontal = 1, Vertical = 2 };

  Ref<RectTransform> background;  // the ring; its size gives the radius
  Ref<RectTransform> handle;
  float handleRange = 1.0f;  // handle travel in ring radii [> 0]
  float deadZone = 0.0f;     // tilt below this reads as none [0..1)
  AxisOptions axisOptions = AxisOptions::Both;
  bool snapX = false;
  bool snapY = false;
  bool hideWhenReleased = true;

  float Horizontal() const;
  float Vertical() const;
  Vector2 Direction() const { return {Horizontal(), Vertical()}; }
  bool isPressed() const { return pressed_; }

  void Start() override;
  void OnPointerDown(PointerEventData& data) override;
  void OnDrag(PointerEventData& data) override;
  void OnPointerUp(PointerEventData& data) override;
  void OnDisable() override;

private:
  void Release();
  float Snap(float value, int axis) const;
  Vector2 input_{0.0f};
  bool pressed_ = false;
  int pointerId_ = 0;
};

}  // namespace platform
