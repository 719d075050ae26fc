/*
 * Computes box sizes and pivot positions from anchors, and writes the positions into each
 * Transform. Sizes are not stored as truth: rect() derives them on request by asking the parent,
 * which asks its own parent, up to the root. Setters that can change the size or pivot run
 * ApplyLayout over the subtree, while those that only move the box use the cheaper ApplySelf.
 * LayOut passes each finished rectangle down, and boxes that are switched off catch up in
 * OnEnable.
 */
#include "platform/ui/rect_transform.h"

#include <algorithm>

namespace platform {

bool RectBounds::Contains(Vector3 p) const {
  const Vector3 lo = min();
  const Vector3 hi = max();
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

bool RectBounds::Intersects(const RectBounds& o) const {
  const Vector3 a0 = min(), a1 = max(), b0 = o.min(), b1 = o.max();
  // Boxes that merely touch count as intersecting, unlike Rect::Overlaps, which is strict.
  return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z && a1.z >= b0.z;
}

// Rebuilt from corners because the box stores centre and extents: x from -1 to 1 grown to reach 3
// gets centre 1 and extent 2.
void RectBounds::Encapsulate(Vector3 p) { *this = MinMax(glm::min(min(), p), glm::max(max(), p)); }

void RectTransform::SetAnchorMin(Vector2 v) {
  anchorMin_ = v;
  ApplyLayout();
}
void RectTransform::SetAnchorMax(Vector2 v) {
  anchorMax_ = v;
  ApplyLayout();
}
void RectTransform::SetPivot(Vector2 v) {
  pivot_ = v;
  ApplyLayout();
}
void RectTransform::SetSizeDelta(Vector2 v) {
  sizeDelta_ = v;
  ApplyLayout();
}
void RectTransform::SetAnchoredPosition(Vector2 v) {
  anchoredPosition_.x = v.x;
  anchoredPosition_.y = v.y;
  // Children are placed relative to this pivot and the size is unchanged, so the subtree needs no
  // pass.
  ApplySelf();
}
void RectTransform::SetAnchoredPosition3D(Vector3 v) {
  anchoredPosition_ = v;
  ApplySelf();
}

Vector2 RectTransform::offsetMin() const { return anchoredPosition() - sizeDelta_ * pivot_; }
Vector2 RectTransform::offsetMax() const { return anchoredPosition() + sizeDelta_ * (Vector2(1.0f) - pivot_); }

// Moves the lower-left edges and keeps the upper-right ones still. With size 100, pivot 0.5 and
// position 0, going from -50 to -30 gives size 80 and position 10, so the far edge stays at 50.
void RectTransform::SetOffsetMin(Vector2 v) {
  const Vector2 offset = v - offsetMin();
  sizeDelta_ -= offset;
  const Vector2 moved = anchoredPosition() + offset * (Vector2(1.0f) - pivot_);
  anchoredPosition_.x = moved.x;
  anchoredPosition_.y = moved.y;
  ApplyLayout();
}

void RectTransform::SetOffsetMax(Vector2 v) {
  const Vector2 offset = v - offsetMax();
  sizeDelta_ += offset;
  // The pivot takes only its share of the growth, which keeps the lower-left edges fixed.
  const Vector2 moved = anchoredPosition() + offset * pivot_;
  anchoredPosition_.x = moved.x;
  anchoredPosition_.y = moved.y;
  ApplyLayout();
}

void RectTransform::Stretch() {
  anchorMin_ = {0.0f, 0.0f};
  anchorMax_ = {1.0f, 1.0f};
  sizeDelta_ = {0.0f, 0.0f};
  anchoredPosition_ = {0.0f, 0.0f, anchoredPosition_.z};
  ApplyLayout();
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  const int i = static_cast<int>(axis);
  // The anchors already supply part of the size: 300 wide in an 800 wide parent with anchors 0 to
  // 1 needs a delta of -500.
  sizeDelta_[i] = size - parentSize()[i] * (anchorMax_[i] - anchorMin_[i]);
  ApplyLayout();
}

// Looks only one level up; a plain object in between makes this box a root for layout.
RectTransform* RectTransform::parentRect() const {
  Transform* parent = transform().parent();
  return parent != nullptr ? parent->gameObject().GetComponent<RectTransform>() : nullptr;
}

Vector2 RectTransform::parentSize() const {
  const RectTransform* parent = parentRect();
  return parent != nullptr ? parent->rect().size() : Vector2(0.0f);
}

// The pivot is the local origin, so a 100 wide box with pivot 0.5 starts at x = -50. With no
// parent box the size is just the size delta.
Rect RectTransform::rect() const {
  const Vector2 size = (anchorMax_ - anchorMin_) * parentSize() + sizeDelta_;
  return Rect{-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
  const Rect r = rect();
  return {Vector3(r.xMin(), r.yMin(), 0.0f), Vector3(r.xMin(), r.yMax(), 0.0f), Vector3(r.xMax(), r.yMax(), 0.0f),
          Vector3(r.xMax(), r.yMin(), 0.0f)};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
  std::array<Vector3, 4> corners = GetLocalCorners();
  for (Vector3& c : corners) c = transform().TransformPoint(c);
  return corners;
}

// Takes the extremes of all four corners, since a rotated box can have any of them lowest.
Rect RectTransform::ScreenRect() const {
  const auto corners = GetWorldCorners();
  Vector2 lo(corners[0]), hi(corners[0]);
  for (const Vector3& c : corners) {
    lo = glm::min(lo, Vector2(c));
    hi = glm::max(hi, Vector2(c));
  }
  return Rect::MinMax(lo, hi);
}

void RectTransform::ApplySelf() {
  const RectTransform* parent = parentRect();
  Vector2 pivotPosition = anchoredPosition();
  if (parent != nullptr) {
    const Rect pr = parent->rect();
    const Vector2 refMin = pr.min() + anchorMin_ * pr.size();
    const Vector2 refMax = pr.min() + anchorMax_ * pr.size();
    // The pivot also picks the reference point between the anchors. In a parent spanning -400 to
    // 400, both anchors at 0 and position 100 put the pivot at -300.
    pivotPosition += refMin + (refMax - refMin) * pivot_;
  }
  const Vector3 target(pivotPosition, anchoredPosition_.z);
  if (transform().localPosition() != target) transform().SetLocalPosition(target);
}

void RectTransform::ApplyLayout() {
  if (const RectTransform* parent = parentRect()) {
    const Rect outer = parent->rect();
    LayOut(&outer);
  } else {
    LayOut(nullptr);
  }
}

void RectTransform::OnEnable() {
  // Setters and passes that ran while the box was off may have left its subtree stale.
  if (missedPass_) ApplyLayout();
}

void RectTransform::LayOut(const Rect* parent) {
  missedPass_ = false;
  Vector2 pivotPosition = anchoredPosition();
  const Vector2 outer = parent != nullptr ? parent->size() : Vector2(0.0f);
  if (parent != nullptr) {
    const Vector2 refMin = parent->min() + anchorMin_ * outer;
    const Vector2 refMax = parent->min() + anchorMax_ * outer;
    pivotPosition += refMin + (refMax - refMin) * pivot_;
  }
  const Vector3 target(pivotPosition, anchoredPosition_.z);
  if (transform().localPosition() != target) transform().SetLocalPosition(target);
  const Vector2 size = (anchorMax_ - anchorMin_) * outer + sizeDelta_;
  // Same result as rect(), but built from the parent rectangle passed in, without walking up the
  // ancestors again.
  const Rect own{-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
  for (Transform* child : transform().children()) {
    GameObject& object = child->gameObject();
    RectTransform* rt = object.GetComponent<RectTransform>();
    // A child without a RectTransform ends the pass on that branch, so boxes below it are not
    // reached.
    if (rt == nullptr) continue;
    if (object.activeSelf()) {
      rt->LayOut(&own);
    } else {
      rt->missedPass_ = true;
    }
  }
  // lastSize_ starts at -1, so the first pass records the size silently. It is stored before the
  // event is raised, so a listener that triggers another layout does not see the same change
  // again.
  if (size != lastSize_) {
    const bool first = lastSize_.x < 0.0f;
    lastSize_ = size;
    if (!first) onDimensionsChanged_.Invoke();
  }
}

GameObject& CreateUiObject(const std::string& name, Transform* parent, Vector2 size) {
  GameObject& go = GameObject::Create(name, parent);
  RectTransform& rt = go.AddComponent<RectTransform>();
  rt.SetSizeDelta(size);
  return go;
}

namespace RectTransformUtility {

bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint, Vector2& localPoint) {
  // Uses the box's own depth, as a screen point has none.
  const Vector3 local = rect.transform().InverseTransformPoint(Vector3(screenPoint, rect.transform().position().z));
  localPoint = Vector2(local);
  return true;
}

bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint) {
  Vector2 local;
  if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, local)) return false;
  // Testing in local space lets rotated and scaled boxes work; points on the edge count as inside.
  return rect.rect().Contains(local);
}

}  // namespace RectTransformUtility

}  // namespace platform
