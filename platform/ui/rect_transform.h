// Layout rectangles: a box placed inside its parent's box by anchors, pivot, size delta and
// anchored position. Units are canvas pixels, +Y up, origin at the bottom-left of the screen.
#pragma once

#include <array>

#include "platform/core/core.h"

namespace platform {

struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  static Rect MinMax(Vector2 min, Vector2 max) { return Rect{min.x, min.y, max.x - min.x, max.y - min.y}; }
  Vector2 position() const { return {x, y}; }
  Vector2 size() const { return {width, height}; }
  Vector2 min() const { return {x, y}; }
  Vector2 max() const { return {x + width, y + height}; }
  Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  float xMin() const { return x; }
  float yMin() const { return y; }
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  bool Overlaps(const Rect& o) const {
    return o.xMax() > xMin() && o.xMin() < xMax() && o.yMax() > yMin() && o.yMin() < yMax();
  }
  bool operator==(const Rect&) const = default;
};

// Axis-aligned box in 3D (centre and extents), as MathUGUI.GetBounds returns.
struct RectBounds {
  Vector3 center{0.0f};
  Vector3 extents{0.0f};
  static RectBounds MinMax(Vector3 min, Vector3 max) { return RectBounds{(min + max) * 0.5f, (max - min) * 0.5f}; }
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  Vector3 size() const { return extents * 2.0f; }
  bool Contains(Vector3 p) const;
  bool Intersects(const RectBounds& o) const;
  void Encapsulate(Vector3 p);
  bool operator==(const RectBounds&) const = default;
};

class RectTransform final : public Component {
public:
  enum class Axis { Horizontal = 0, Vertical = 1 };

  Vector2 anchorMin() const { return anchorMin_; }
  void SetAnchorMin(Vector2 v);
  Vector2 anchorMax() const { return anchorMax_; }
  void SetAnchorMax(Vector2 v);
  Vector2 pivot() const { return pivot_; }
  void SetPivot(Vector2 v);
  Vector2 sizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(Vector2 v);
  Vector2 anchoredPosition() const { return {anchoredPosition_.x, anchoredPosition_.y}; }
  void SetAnchoredPosition(Vector2 v);
  Vector3 anchoredPosition3D() const { return anchoredPosition_; }
  void SetAnchoredPosition3D(Vector3 v);
  // Edges of the box relative to the anchor corners.
  Vector2 offsetMin() const;
  void SetOffsetMin(Vector2 v);
  Vector2 offsetMax() const;
  void SetOffsetMax(Vector2 v);
  // Fills the parent: anchors 0..1, no size delta, no offset.
  void Stretch();
  void SetSizeWithCurrentAnchors(Axis axis, float size);

  // The box in this object's local space, relative to the pivot.
  Rect rect() const;
  // Corners in world (screen) space: bottom-left, top-left, top-right, bottom-right.
  std::array<Vector3, 4> GetWorldCorners() const;
  std::array<Vector3, 4> GetLocalCorners() const;
  // The box's bounding rectangle on screen.
  Rect ScreenRect() const;

  RectTransform* parentRect() const;
  // Writes the box's pivot position into the Transform for this box and every box below it;
  // the canvas calls it before raycasts and drawing, setters call it for their own subtree.
  void ApplyLayout();

  // Raised from ApplyLayout when the box's size changed since the last layout pass.
  Event<>& onDimensionsChanged() { return onDimensionsChanged_; }

  // A box switched off when a layout pass went by is laid out as it comes back on.
  void OnEnable() override;

private:
  // Lays this box and its subtree out inside the parent's rectangle (null at a root): each box's
  // rectangle is worked out once per pass instead of once per descendant. Boxes switched off
  // (pooled bars and pop-ups, hidden screens) are passed over with their subtree and marked.
  void LayOut(const Rect* parent);
  // Only this box's position (its size and the boxes below it are unchanged).
  void ApplySelf();
  Vector2 parentSize() const;

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 sizeDelta_{100.0f, 100.0f};
  Vector3 anchoredPosition_{0.0f};
  Vector2 lastSize_{-1.0f, -1.0f};
  bool missedPass_ = false;  // switched off when a pass went by its parent
  Event<> onDimensionsChanged_;
};

// Adds a RectTransform (with the given size) to a new object under parent.
GameObject& CreateUiObject(const std::string& name, Transform* parent, Vector2 size = {100.0f, 100.0f});

namespace RectTransformUtility {
// Screen point to the rect's local space (overlay canvases: screen space is world space).
bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint, Vector2& localPoint);
bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint);
}  // namespace RectTransformUtility

}  // namespace platform
