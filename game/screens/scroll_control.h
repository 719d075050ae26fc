// Moves a scroll view's content so that one of its entries rests at the viewport's anchor point,
// at once (next frame, once layout has settled) or eased over a duration. Raises the content
// position at every step so listeners can follow a move they did not start.
#pragma once

#include "game/screens/kv_scroll_rect.h"
#include "platform/core/core.h"

class ScrollControl : public platform::Component {
public:
  platform::Ref<KVScrollRect> scrollRect;
  float animateToSectionDuration = 0.5f;  // seconds of an animated scroll [>= 0; 0 jumps]
  platform::AnimationCurve animateToSectionCurve = platform::AnimationCurve::EaseInOut(0, 0, 1, 1);
  float viewportAnchorPoint = 0.5f;  // fraction of the viewport where an entry rests [0..1]
  float snapDeadzone = 1.0f;         // layout units: closer than this, a scroll becomes a snap [>= 0]
  platform::Vector2Event onAutoScrollChanged;

  platform::RectTransform* ScrollRectTransform() const;
  platform::Vector2 CurrentPosition() const;
  bool IsScrolling() const { return static_cast<bool>(isScrolling); }
  bool IsHorizontal() const;
  bool IsVertical() const;
  bool TutorialControlsState() const { return tutorialControlsState; }
  platform::Vector2 TargetPosition() const { return targetPosition; }

  void ScrollTo(platform::Transform* target);
  void SnapTo(platform::Transform* target);
  void CancelScrolling();
  void SetTutorialIsControlling(bool enable) { tutorialControlsState = enable; }
  // The content position that brings `immediateChildInContent` to the anchor point.
  platform::Vector2 GetScreenPositionOfChild(const platform::Transform& immediateChildInContent) const;

private:
  platform::Routine _SnapTo(platform::Ref<platform::Transform> target);
  platform::Routine _AnimateScrollTo(platform::Ref<platform::Transform> target);
  platform::Routine _AnimateToPosition(platform::Vector2 goal);
  void SetContentPosition(platform::Vector2 position);
  void SwitchScrollViewOn();

  bool tutorialControlsState = false;
  platform::Coroutine isScrolling;
  platform::Vector2 targetPosition{0.0f};
};
