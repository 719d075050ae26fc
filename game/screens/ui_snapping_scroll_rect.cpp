/*
 * Keeps a list of entries with one of them as the current target, and brings the list to rest on
 * it. The end of a drag picks the entry nearest the view's centre, while code selects one through
 * SetTarget; both go through ChangeTarget, which remembers the previous target and raises the
 * change event. The movement itself is left to the scroll control. OnInitialize has to run before
 * the first drag ends, since it measures the view's centre, and SetChildren has to supply the
 * entries to search.
 */
#include "game/screens/ui_snapping_scroll_rect.h"

#include <cmath>
#include <limits>

#include "framework/core/core.h"

using platform::Vector2;

// The interface pointer is cross-cast to its component, whose lifetime can be tracked. A null
// entry, or one that is no component, gives an empty Held whose Get returns null.
UI_SnappingScrollRect::Held UI_SnappingScrollRect::Held::Of(ISnappingScrollRectEntry* e) {
  Held held;
  if (auto* component = dynamic_cast<platform::Component*>(e)) {
    held.owner.Reset(component);
    held.entry = e;
  }
  return held;
}

void UI_SnappingScrollRect::OnInitialize() {
  if (!rectTransform) rectTransform.Reset(GetComponent<platform::RectTransform>());
  if (!scrollRect) scrollRect.Reset(GetComponent<KVScrollRect>());
  if (const platform::RectTransform* own = rectTransform.Get()) {
    const platform::Rect r = own->rect();
    // Measured once, here: a view of 800 by 600 gives (400, 300).
    viewCenter = Vector2(r.width * 0.5f, r.height * 0.5f);
  }
  // Removed first, so a second initialisation never listens twice.
  if (KVScrollRect* old = listenedView_.Get()) old->onValueChanged.Remove(this);
  // The listened reference is used and not the public field, which may have been pointed at
  // another control since.
  if (ScrollControl* old = listenedControl_.Get()) old->onAutoScrollChanged.Remove(this);
  if (KVScrollRect* view = scrollRect.Get()) {
    view->onValueChanged.Add(this, &UI_SnappingScrollRect::OnValueChanged);
    listenedView_.Reset(view);
  }
  if (ScrollControl* control = scrollControl.Get()) {
    control->onAutoScrollChanged.Add(this, &UI_SnappingScrollRect::OnValueChanged);
    listenedControl_.Reset(control);
  }
}

void UI_SnappingScrollRect::OnDestroy() {
  if (KVScrollRect* view = listenedView_.Get()) view->onValueChanged.Remove(this);
  if (ScrollControl* control = listenedControl_.Get()) control->onAutoScrollChanged.Remove(this);
}

void UI_SnappingScrollRect::OnValueChanged(Vector2 /*movement*/) { onDragUpdated.Invoke(); }

// Raises the event on each call, even for the same entry; ChangeTarget filters repeats. The index
// is the place among the transform's siblings, not in children, and is -1 without a transform.
void UI_SnappingScrollRect::SetCurrentTarget(ISnappingScrollRectEntry* entry) {
  currentTarget = Held::Of(entry);
  const platform::Transform* t = entry != nullptr ? entry->EntryTransform() : nullptr;
  CurrentTargetIndex = t != nullptr ? t->GetSiblingIndex() : -1;
  onCurrentTargetChanged.Invoke();
}

void UI_SnappingScrollRect::SetChildren(const std::vector<ISnappingScrollRectEntry*>* entries,
                                        ISnappingScrollRectEntry* startTarget) {
  if (entries == nullptr) {
    Korvel::DevLog::LogError(this, "", "[Snapping Scroll Rect] scrollRectChildren is null");
    return;
  }
  children.clear();
  for (ISnappingScrollRectEntry* e : *entries) children.push_back(Held::Of(e));
  if (children.empty()) {
    Korvel::DevLog::LogError(this, "", "[Snapping Scroll Rect] scrollRectChildren is empty");
    return;
  }
  SetCurrentTarget(startTarget != nullptr ? startTarget : children.front().Get());
  if (ScrollControl* control = scrollControl.Get(); control != nullptr && CurrentTarget() != nullptr) {
    control->SnapTo(CurrentTarget()->EntryTransform());
  }
  // Previous and current start out equal, so no entry of an earlier list lingers as the previous
  // target.
  previousTarget = currentTarget;
}

void UI_SnappingScrollRect::SetTarget(ISnappingScrollRectEntry* entry, bool animate) {
  if (entry == nullptr) return;
  // Does nothing when the entry is already current, yet the scroll below still runs and brings the
  // list back to it.
  ChangeTarget(entry);
  ScrollControl* control = scrollControl.Get();
  if (control == nullptr) return;
  if (animate) {
    control->ScrollTo(entry->EntryTransform());
  } else {
    control->SnapTo(entry->EntryTransform());
  }
}

void UI_SnappingScrollRect::ChangeTarget(ISnappingScrollRectEntry* entry) {
  if (entry == CurrentTarget()) return;
  previousTarget = currentTarget;
  SetCurrentTarget(entry);
}

void UI_SnappingScrollRect::FindNearest() {
  if (children.empty()) return;
  const platform::RectTransform* box = content.Get();
  const Vector2 at = box != nullptr ? box->anchoredPosition() : Vector2(0.0f);
  // The point of the content under the view's centre: content moved to x = -300 in a view with
  // half width 400 gives x = 700.
  const Vector2 centre(-at.x + viewCenter.x, at.y + viewCenter.y);
  ISnappingScrollRectEntry* nearest = nullptr;
  float best = std::numeric_limits<float>::max();
  for (const Held& held : children) {
    ISnappingScrollRectEntry* entry = held.Get();
    if (entry == nullptr || !entry->IsActive()) continue;
    const platform::RectTransform* rect = entry->EntryRectTransform();
    if (rect == nullptr) continue;
    const Vector2 p = rect->anchoredPosition();
    float distance;
    if (Horizontal() && Vertical()) {
      distance = glm::distance(centre, p);
    } else if (Horizontal()) {
      distance = std::fabs(centre.x - p.x);
    } else {
      // Also used when neither axis is on or the scroll rect is unset.
      distance = std::fabs(centre.y - p.y);
    }
    // On a tie the later entry wins.
    if (distance <= best) {
      best = distance;
      nearest = entry;
    }
  }
  if (nearest != nullptr) ChangeTarget(nearest);
}

void UI_SnappingScrollRect::OnBeginDrag(platform::PointerEventData& data) {
  if (!isEnabled) return;
  if (ScrollControl* control = scrollControl.Get()) control->CancelScrolling();
  if (KVScrollRect* view = scrollRect.Get()) view->OnBeginDrag(data);
}

void UI_SnappingScrollRect::OnDrag(platform::PointerEventData& /*data*/) { onDragUpdated.Invoke(); }

void UI_SnappingScrollRect::OnEndDrag(platform::PointerEventData& /*data*/) {
  if (!isEnabled) return;
  FindNearest();
  // Leftover movement of the view is stopped before the glide to the target starts.
  if (KVScrollRect* view = scrollRect.Get()) view->StopMovement();
  if (CurrentTarget() == nullptr) {
    Korvel::DevLog::LogError(this, "", "[Scroller] unable to start animation, currentTarget is not valid");
    return;
  }
  if (ScrollControl* control = scrollControl.Get()) control->ScrollTo(CurrentTarget()->EntryTransform());
}

void UI_SnappingScrollRect::OnPointerClick(platform::PointerEventData& /*data*/) { onScrollRectPressed.Invoke(); }

void UI_SnappingScrollRect::EnableScrolling(bool enable) {
  // While the tutorial blocks scrolling, requests to enable and to disable are both ignored.
  if (isTutorialBlockingScroll) return;
  if (KVScrollRect* view = scrollRect.Get()) view->SetEnabled(enable);
  isEnabled = enable;
}

void UI_SnappingScrollRect::EnableTutorialScroll(bool enable) {
  if (!enable) {
    // Has to come before the flag is set, because EnableScrolling returns early once it is.
    // Releasing the block clears the flag first for the same reason.
    EnableScrolling(false);
    isTutorialBlockingScroll = true;
    if (ScrollControl* control = scrollControl.Get()) control->SetTutorialIsControlling(true);
  } else {
    isTutorialBlockingScroll = false;
    if (ScrollControl* control = scrollControl.Get()) control->SetTutorialIsControlling(false);
    EnableScrolling(true);
  }
}
