/*
 * Works out where a scroll view's content must sit to bring an entry to the anchor point, then
 * moves it there in a coroutine. ScrollTo eases and falls back to SnapTo for tiny distances; both
 * cancel any move in progress, so one coroutine at a time drives the content. isScrolling holds
 * that coroutine and is emptied when it ends or is cancelled. The view is disabled while easing,
 * and is switched back on afterwards unless a tutorial has control.
 */
#include "game/screens/scroll_control.h"

#include <algorithm>
#include <cmath>

using platform::Vector2;

platform::RectTransform* ScrollControl::ScrollRectTransform() const {
  return scrollRect ? scrollRect->content.Get() : nullptr;
}

Vector2 ScrollControl::CurrentPosition() const {
  const platform::RectTransform* content = ScrollRectTransform();
  return content != nullptr ? content->anchoredPosition() : Vector2(0.0f);
}

bool ScrollControl::IsHorizontal() const { return scrollRect && scrollRect->horizontal; }
bool ScrollControl::IsVertical() const { return scrollRect && scrollRect->vertical; }

// An axis that does not scroll keeps its current value, and without content the result is the
// current position.
Vector2 ScrollControl::GetScreenPositionOfChild(const platform::Transform& immediateChildInContent) const {
  Vector2 position = CurrentPosition();
  const platform::RectTransform* content = ScrollRectTransform();
  if (content == nullptr || !scrollRect) return position;
  const platform::Rect view = scrollRect->viewRect().rect();
  const platform::Rect box = content->rect();
  // The entry's place inside the content as laid out; ask for the layout first so an entry
  // added this frame is not measured at its old place.
  if (auto* rect = immediateChildInContent.gameObject().GetComponent<platform::RectTransform>()) rect->ApplyLayout();
  const platform::Vector3 local = immediateChildInContent.localPosition();
  if (IsHorizontal()) {
    // Content moves left to reveal later entries, so x runs from -width to 0. With a view 600 wide
    // and the anchor at 0.5, an entry at 900 gives -(900 - 300) = -600; one at 100 would give 200
    // and is held at 0.
    position.x = std::clamp(-(std::fabs(local.x) - view.width * viewportAnchorPoint), -box.width, 0.0f);
  }
  if (IsVertical()) {
    // The vertical axis has the opposite sign: an entry at y = -900 in a view 800 high gives 900 -
    // 400 = 500.
    position.y = std::clamp(std::fabs(local.y) - view.height * viewportAnchorPoint, 0.0f, box.height);
  }
  return position;
}

void ScrollControl::ScrollTo(platform::Transform* target) {
  if (target == nullptr) return;
  CancelScrolling();
  const Vector2 goal = GetScreenPositionOfChild(*target);
  if (glm::distance(CurrentPosition(), goal) < snapDeadzone) {
    SnapTo(target);
    return;
  }
  if (gameObject().activeInHierarchy())
    isScrolling = StartCoroutine(_AnimateScrollTo(platform::Ref<platform::Transform>(target)));
}

void ScrollControl::SnapTo(platform::Transform* target) {
  if (target == nullptr) return;
  CancelScrolling();
  if (gameObject().activeInHierarchy())
    isScrolling = StartCoroutine(_SnapTo(platform::Ref<platform::Transform>(target)));
}

void ScrollControl::CancelScrolling() {
  if (!isScrolling) return;
  StopCoroutine(isScrolling);
  if (KVScrollRect* view = scrollRect.Get()) {
    view->UpdatePrevData();
    // A stopped coroutine never reaches its own SwitchScrollViewOn, so the view that
    // _AnimateScrollTo disabled must be enabled here.
    if (!tutorialControlsState) view->SetEnabled(true);
    view->StopMovement();
    view->ClearPointerStart();
  }
  isScrolling = {};
}

void ScrollControl::SetContentPosition(Vector2 position) {
  if (platform::RectTransform* content = ScrollRectTransform()) content->SetAnchoredPosition(position);
  onAutoScrollChanged.Invoke(position);
}

void ScrollControl::SwitchScrollViewOn() {
  if (KVScrollRect* view = scrollRect.Get(); view != nullptr && !tutorialControlsState) view->SetEnabled(true);
}

platform::Routine ScrollControl::_SnapTo(platform::Ref<platform::Transform> target) {
  // The wait lets layout settle, and it also lets SnapTo store the coroutine handle before the
  // code below clears it.
  co_await platform::NextFrame{};
  if (platform::Transform* t = target.Get()) SetContentPosition(GetScreenPositionOfChild(*t));
  isScrolling = {};
  SwitchScrollViewOn();
}

platform::Routine ScrollControl::_AnimateScrollTo(platform::Ref<platform::Transform> target) {
  if (KVScrollRect* view = scrollRect.Get()) view->SetEnabled(false);
  co_await platform::NextFrame{};
  // The target may have been destroyed during the wait, so it is looked up again; if it is gone,
  // the view is just switched back on.
  if (platform::Transform* t = target.Get()) {
    targetPosition = GetScreenPositionOfChild(*t);
    co_await _AnimateToPosition(targetPosition);
  }
  SwitchScrollViewOn();
  isScrolling = {};
}

platform::Routine ScrollControl::_AnimateToPosition(Vector2 goal) {
  const Vector2 start = CurrentPosition();
  float t = 0.0f;
  while (true) {
    // A duration of 0 (or less) jumps to the goal in one step instead of dividing by zero.
    t = animateToSectionDuration > 0.0f ? t + platform::Time::DeltaTime() / animateToSectionDuration : 1.0f;
    // The last step lands on the goal itself: an easing curve that ends short of 1 must not
    // leave the list resting beside its entry.
    const float f = t >= 1.0f ? 1.0f : std::clamp(animateToSectionCurve.Evaluate(t), 0.0f, 1.0f);
    // Steps from the fixed start, not from the current position, so errors do not add up. With a
    // 0.5 s duration and 0.125 s frames, t goes 0.25, 0.5, 0.75, 1 and the goal is reached on the
    // fourth step.
    SetContentPosition(start + (goal - start) * f);
    co_await platform::NextFrame{};
    if (t >= 1.0f) break;
  }
}
