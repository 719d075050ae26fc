/*
 * Moves a content rectangle inside a view rectangle in answer to drags, wheel scrolls, inertia and
 * direct position requests. UpdateBounds measures both rectangles in the view's local space, and
 * CalculateOffset works from those cached bounds, so they must be fresh when it is called. Every
 * move ends in SetContentAnchoredPosition, which leaves a disabled axis alone. LateUpdate springs
 * or glides content that is not being dragged, estimates its velocity while it is, and raises
 * onValueChanged when the position or bounds differ from the last snapshot.
 */
#include "platform/ui/scroll_rect.h"

#include <cmath>
#include <limits>

namespace platform {

// With no viewport assigned this falls back to the object's own rectangle and adds one if it is
// absent, so callers get a valid reference, but the call can change the object despite being
// const.
RectTransform& ScrollRect::viewRect() const {
  if (RectTransform* v = viewport.Get()) return *v;
  RectTransform* own = GetComponent<RectTransform>();
  if (own == nullptr) own = &gameObject().AddComponent<RectTransform>();
  return *own;
}

// The snapshot is taken at once so that the first LateUpdate reports a change only if something
// moved after enabling.
void ScrollRect::OnEnable() {
  UpdateBounds();
  UpdatePrevData();
}

void ScrollRect::OnDisable() {
  dragging_ = false;
  velocity_ = Vector2(0.0f);
}

RectBounds ScrollRect::GetContentBounds() const {
  const RectTransform* c = content.Get();
  if (c == nullptr) return {};
  const RectTransform& view = viewRect();
  const auto corners = c->GetWorldCorners();
  // Seeded from a real corner, because growing a default box could pull in a point the content
  // does not cover.
  RectBounds b = RectBounds::MinMax(view.transform().InverseTransformPoint(corners[0]),
                                    view.transform().InverseTransformPoint(corners[0]));
  for (const Vector3& w : corners) b.Encapsulate(view.transform().InverseTransformPoint(w));
  return b;
}

void ScrollRect::UpdateBounds() {
  const Rect vr = viewRect().rect();
  m_ViewBounds = RectBounds::MinMax(Vector3(vr.min(), 0.0f), Vector3(vr.max(), 0.0f));
  m_ContentBounds = GetContentBounds();
  const RectTransform* c = content.Get();
  if (c == nullptr) return;
  // Content smaller than the view is treated as view-sized, placed by its pivot, so it
  // rests where its pivot says instead of jittering between both edges.
  Vector3 size = m_ContentBounds.size();
  Vector3 center = m_ContentBounds.center;
  const Vector2 pivot = c->pivot();
  const Vector3 excess = m_ViewBounds.size() - size;
  if (excess.x > 0.0f) {
    // Example: view 0..100, content 0..60, pivot 0. The excess is 40, the centre moves from 30 to
    // 50 and the bounds become 0..100, so the edge at the pivot stays put. With pivot 1 they
    // become -40..60.
    center.x -= excess.x * (pivot.x - 0.5f);
    size.x = m_ViewBounds.size().x;
  }
  if (excess.y > 0.0f) {
    center.y -= excess.y * (pivot.y - 0.5f);
    size.y = m_ViewBounds.size().y;
  }
  m_ContentBounds = RectBounds{center, size * 0.5f};
}

// Returns the correction that closes the gap left at an edge once the content has moved by delta.
// For a view 0..100 and content -50..150, a delta of 70 puts the left edge at 20, so the x offset
// is -20. A disabled axis gives zero.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
  Vector2 offset(0.0f);
  if (movementType == MovementType::Unrestricted) return offset;
  Vector2 min(m_ContentBounds.min()), max(m_ContentBounds.max());
  if (horizontal) {
    min.x += delta.x;
    max.x += delta.x;
    const float maxOffset = m_ViewBounds.max().x - max.x;
    const float minOffset = m_ViewBounds.min().x - min.x;
    if (minOffset < -0.001f) {
      offset.x = minOffset;
    } else if (maxOffset > 0.001f) {
      offset.x = maxOffset;
    }
  }
  if (vertical) {
    min.y += delta.y;
    max.y += delta.y;
    const float maxOffset = m_ViewBounds.max().y - max.y;
    const float minOffset = m_ViewBounds.min().y - min.y;
    if (maxOffset > 0.001f) {
      offset.y = maxOffset;
    } else if (minOffset < -0.001f) {
      offset.y = minOffset;
    }
  }
  return offset;
}

// Turns an overshoot into a damped one with the same sign that approaches viewSize but never
// reaches it. With a view of 200, an overshoot of 100 gives (1 - 1 / 1.275) * 200, about 43.
float ScrollRect::RubberDelta(float overStretching, float viewSize) {
  if (viewSize <= 0.0f) return 0.0f;
  return (1.0f - 1.0f / (std::fabs(overStretching) * 0.55f / viewSize + 1.0f)) * viewSize * Mathf::Sign(overStretching);
}

void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
  RectTransform* c = content.Get();
  if (c == nullptr) return;
  if (!horizontal) position.x = c->anchoredPosition().x;
  if (!vertical) position.y = c->anchoredPosition().y;
  if (position != c->anchoredPosition()) {
    c->SetAnchoredPosition(position);
    UpdateBounds();
  }
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& data) {
  if (data.button != PointerEventData::InputButton::Left) return;
  velocity_ = Vector2(0.0f);
}

// Records the cursor and content positions that OnDrag measures from; both stay fixed for the
// whole drag.
void ScrollRect::OnBeginDrag(PointerEventData& data) {
  if (data.button != PointerEventData::InputButton::Left || !isActiveAndEnabled()) return;
  UpdateBounds();
  m_PointerStartLocalCursor = Vector2(0.0f);
  RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), data.position, m_PointerStartLocalCursor);
  m_ContentStartPosition = content ? content->anchoredPosition() : Vector2(0.0f);
  dragging_ = true;
}

void ScrollRect::OnEndDrag(PointerEventData& data) {
  if (data.button != PointerEventData::InputButton::Left) return;
  // The velocity is kept, so LateUpdate can carry on the glide after release.
  dragging_ = false;
}

void ScrollRect::OnDrag(PointerEventData& data) {
  if (!dragging_ || data.button != PointerEventData::InputButton::Left || !isActiveAndEnabled() || !content) return;
  Vector2 localCursor;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), data.position, localCursor)) return;
  UpdateBounds();
  const Vector2 pointerDelta = (localCursor - m_PointerStartLocalCursor) * DragFactor();
  // Computed from the drag's start rather than added up per event, so clamping in one event does
  // not shift the content against the pointer later.
  Vector2 position = m_ContentStartPosition + pointerDelta;
  const Vector2 offset = CalculateOffset(position - content->anchoredPosition());
  position += offset;
  if (movementType == MovementType::Elastic) {
    // Adding the offset put the content exactly at the edge; taking off the damped part lets it
    // hang past that edge by a shrinking share of the pull.
    if (offset.x != 0.0f) position.x -= RubberDelta(offset.x, m_ViewBounds.size().x);
    if (offset.y != 0.0f) position.y -= RubberDelta(offset.y, m_ViewBounds.size().y);
  }
  SetContentAnchoredPosition(position);
}

void ScrollRect::OnScroll(PointerEventData& data) {
  if (!isActiveAndEnabled() || !content) return;
  UpdateBounds();
  Vector2 delta = data.scrollDelta;
  // A wheel only has one axis: on a horizontal-only view it scrolls sideways.
  if (vertical && !horizontal) {
    if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
    delta.x = 0.0f;
  }
  if (horizontal && !vertical) {
    if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
    delta.y = 0.0f;
  }
  delta.y = -delta.y;
  Vector2 position = content->anchoredPosition() + delta * scrollSensitivity;
  // Elastic content may overshoot here, and LateUpdate pulls it back.
  if (movementType == MovementType::Clamped) position += CalculateOffset(position - content->anchoredPosition());
  SetContentAnchoredPosition(position);
  UpdateBounds();
}

void ScrollRect::LateUpdate() {
  RectTransform* c = content.Get();
  if (c == nullptr) return;
  UpdateBounds();
  const float dt = Time::UnscaledDeltaTime();
  const Vector2 offset = CalculateOffset(Vector2(0.0f));
  // A drag owns the position while it lasts, so springing and gliding wait for its end. A zero dt
  // would move nothing.
  if (dt > 0.0f && !dragging_ && (offset != Vector2(0.0f) || velocity_ != Vector2(0.0f))) {
    Vector2 position = c->anchoredPosition();
    for (int axis = 0; axis < 2; ++axis) {
      if (movementType == MovementType::Elastic && offset[axis] != 0.0f) {
        float speed = velocity_[axis];
        const float smoothTime = movementType == MovementType::Elastic ? elasticity : 0.0f;
        position[axis] = Mathf::SmoothDamp(c->anchoredPosition()[axis], c->anchoredPosition()[axis] + offset[axis],
                                           speed, smoothTime, std::numeric_limits<float>::infinity(), dt);
        if (std::fabs(speed) < 1.0f) speed = 0.0f;
        velocity_[axis] = speed;
      } else if (inertia) {
        // The power makes the decay independent of frame rate: at 0.135 a speed of 100 falls to
        // 13.5 after one second, however many frames that took. Speeds below 1 snap to zero so the
        // glide ends.
        velocity_[axis] *= std::pow(decelerationRate, dt);
        if (std::fabs(velocity_[axis]) < 1.0f) velocity_[axis] = 0.0f;
        position[axis] += velocity_[axis] * dt;
      } else {
        velocity_[axis] = 0.0f;
      }
    }
    if (movementType == MovementType::Clamped) {
      position += CalculateOffset(position - c->anchoredPosition());
    }
    SetContentAnchoredPosition(position);
  }
  if (dragging_ && inertia && dt > 0.0f) {
    // m_PrevPosition must still hold the older position here, so the snapshot is renewed only
    // further down.
    const Vector2 newVelocity = (c->anchoredPosition() - m_PrevPosition) / dt;
    // Blends towards the newest speed to smooth out uneven pointer input: a dt of 0.02 covers 20%
    // of the difference, and 0.1 or more takes it whole.
    velocity_ = velocity_ + (newVelocity - velocity_) * Mathf::Clamp01(dt * 10.0f);
  }
  if (m_ViewBounds != m_PrevViewBounds || m_ContentBounds != m_PrevContentBounds ||
      c->anchoredPosition() != m_PrevPosition) {
    onValueChanged.Invoke(normalizedPosition());
    UpdatePrevData();
  }
}

void ScrollRect::UpdatePrevData() {
  m_PrevPosition = content ? content->anchoredPosition() : Vector2(0.0f);
  m_PrevViewBounds = m_ViewBounds;
  m_PrevContentBounds = m_ContentBounds;
}

// 0 means the minimum edges (left, bottom) line up and 1 the maximum edges. For a view 0..100 and
// content -50..250 the result is 50 / 200 = 0.25. Overshoot gives values outside 0..1. Content
// that fits has no range to divide by, so it reports only 0 or 1.
Vector2 ScrollRect::normalizedPosition() const {
  Vector2 result(0.0f);
  for (int axis = 0; axis < 2; ++axis) {
    const float contentSize = m_ContentBounds.size()[axis];
    const float viewSize = m_ViewBounds.size()[axis];
    if (contentSize <= viewSize + 0.001f) {
      result[axis] = m_ViewBounds.min()[axis] > m_ContentBounds.min()[axis] ? 1.0f : 0.0f;
      continue;
    }
    result[axis] = (m_ViewBounds.min()[axis] - m_ContentBounds.min()[axis]) / (contentSize - viewSize);
  }
  return result;
}

// The inverse of normalizedPosition: 0.25 with 200 hidden units places the content's minimum 50
// below the view's. The value is not clamped here.
void ScrollRect::SetNormalizedPosition(Vector2 value) {
  RectTransform* c = content.Get();
  if (c == nullptr) return;
  UpdateBounds();
  Vector2 position = c->anchoredPosition();
  for (int axis = 0; axis < 2; ++axis) {
    const float hidden = m_ContentBounds.size()[axis] - m_ViewBounds.size()[axis];
    const float contentMin = m_ViewBounds.min()[axis] - value[axis] * hidden;
    position[axis] += contentMin - m_ContentBounds.min()[axis];
  }
  SetContentAnchoredPosition(position);
  UpdateBounds();
}

}  // namespace platform
