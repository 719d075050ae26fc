// The scroll view: content dragged inside a viewport, elastic or clamped at the edges,
// with inertia that decelerates, and a value-changed event with the normalised position.
#pragma once

#include "platform/ui/event_system.h"

namespace platform {

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
  enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

  Ref<RectTransform> content;
  Ref<RectTransform> viewport;  // none: this object's rectangle
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;  // seconds to settle back [> 0]
  bool inertia = true;
  float decelerationRate = 0.135f;  // velocity kept per second [0..1]
  float scrollSensitivity = 1.0f;
  Vector2Event onValueChanged;

  Vector2 velocity() const { return velocity_; }
  void SetVelocity(Vector2 v) { velocity_ = v; }
  bool dragging() const { return dragging_; }
  void StopMovement() { velocity_ = Vector2(0.0f); }
  Vector2 normalizedPosition() const;
  void SetNormalizedPosition(Vector2 value);
  RectTransform& viewRect() const;

  void OnInitializePotentialDrag(PointerEventData& data) override;
  void OnBeginDrag(PointerEventData& data) override;
  void OnDrag(PointerEventData& data) override;
  void OnEndDrag(PointerEventData& data) override;
  void OnScroll(PointerEventData& data) override;
  void LateUpdate() override;
  void OnEnable() override;
  void OnDisable() override;

  // Remembers this frame's position and bounds, so the next frame only reports real changes.
  void UpdatePrevData();
  void UpdateBounds();

protected:
  virtual void SetContentAnchoredPosition(Vector2 position);
  // How far the content travels per unit of pointer travel while dragging.
  virtual float DragFactor() const { return 1.0f; }
  Vector2 CalculateOffset(Vector2 delta) const;
  static float RubberDelta(float overStretching, float viewSize);

  Vector2 m_PointerStartLocalCursor{0.0f};
  Vector2 m_ContentStartPosition{0.0f};
  RectBounds m_ContentBounds;
  RectBounds m_ViewBounds;
  Vector2 m_PrevPosition{0.0f};
  RectBounds m_PrevContentBounds;
  RectBounds m_PrevViewBounds;
  Vector2 velocity_{0.0f};
  bool dragging_ = false;

private:
  RectBounds GetContentBounds() const;
};

}  // namespace platform
