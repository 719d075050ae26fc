/*
 * Holds back clicks and submits that come too soon after an accepted one, and turns visual state
 * changes into events. The button and toggle handlers ask their core first and pass the input on
 * to the platform class only when it is not blocked. State changes run through the core's events
 * and tint before the base class applies its own look. The holdable button keeps a copy of the
 * press and lets its per-frame update replay it as clicks, which pass the same delay check.
 */
#include "framework/ui_kit/smart_button.h"

namespace Korvel {

using platform::Time;

// A refused call leaves blockUntil as it is, so tapping during the wait does not lengthen it.
// Accepted at time 10 with length 0.5, the next call succeeds from 10.5 on, that moment included.
SmartCore::BlockResult SmartCore::BlockInteraction(float length) {
  const float now = Time::CurrentTime();
  if (now < blockUntil) return BlockResult::Failed;
  blockUntil = now + length;
  return BlockResult::Succeeded;
}

// Asking has an effect: an answer of false has already started the next delay, so ask once per
// input. A control that is not interactable is refused without starting one.
bool SmartCore::IsBlockingInteraction(bool isInteractable) {
  if (!isInteractable) return true;
  return BlockInteraction(delayInteraction) == BlockResult::Failed;
}

void SmartCore::ResetInteraction() { blockUntil = Time::CurrentTime(); }

void SmartCore::DoStateTransition(const std::string& state, bool /*instant*/) {
  if (!useEvents) return;
  if (state == "Normal") {
    onNormal.Invoke();
  } else if (state == "Highlighted") {
    onHighlighted.Invoke();
  } else if (state == "Pressed") {
    onPressed.Invoke();
  } else if (state == "Disabled") {
    onDisabled.Invoke();
  }
}

void SmartCore::HandleTint(platform::Selectable::Transition transition, const platform::ColorBlock& colors,
                           const std::string& state) {
  if (transition != platform::Selectable::Transition::ColorTint) return;
  if (state == "Normal") {
    onColorTint.Invoke(colors.normalColor);
  } else if (state == "Highlighted") {
    onColorTint.Invoke(colors.highlightedColor);
  } else if (state == "Pressed") {
    onColorTint.Invoke(colors.pressedColor);
  } else if (state == "Disabled") {
    onColorTint.Invoke(colors.disabledColor);
  }
}

void SmartButton::OnPointerClick(platform::PointerEventData& data) {
  if (core.IsBlockingInteraction(IsInteractable())) return;
  Button::OnPointerClick(data);
}

void SmartButton::OnSubmit(platform::BaseEventData& data) {
  if (core.IsBlockingInteraction(IsInteractable())) return;
  Button::OnSubmit(data);
}

void SmartButton::DoStateTransition(SelectionState state, bool instant) {
  const std::string name = StateName(state);
  if (isActiveAndEnabled()) core.DoStateTransition(name, instant);
  core.HandleTint(transition, colors, name);
  Button::DoStateTransition(state, instant);
}

void SmartButtonHoldable::Awake() {
  SmartButton::Awake();
  ResetState();
}

void SmartButtonHoldable::ResetState() {
  pressData_ = platform::PointerEventData(nullptr);
  hasPointer_ = false;
  currentInterval = triggerInterval;
  isPressing = false;
  isFirstPressDone_ = false;
}

void SmartButtonHoldable::OnPointerDown(platform::PointerEventData& data) {
  if (!IsInteractable()) {
    ResetState();
    return;
  }
  SmartButton::OnPointerDown(data);
  pressData_ = platform::PointerEventData(nullptr);
  pressData_.pointerId = data.pointerId;
  pressData_.position = data.position;
  pressData_.pressPosition = data.pressPosition;
  pressData_.button = data.button;
  hasPointer_ = true;
  currentInterval = triggerInterval;
  isPressing = true;
}

// The press is dropped even when the button stopped being interactable mid-hold, or it would go on
// after the release.
void SmartButtonHoldable::OnPointerUp(platform::PointerEventData& data) {
  if (IsInteractable()) SmartButton::OnPointerUp(data);
  ResetState();
}

void SmartButtonHoldable::OnPointerExit(platform::PointerEventData& data) {
  if (IsInteractable()) SmartButton::OnPointerExit(data);
  ResetState();
}

void SmartButtonHoldable::OnPointerClick(platform::PointerEventData& data) {
  SmartButton::OnPointerClick(data);
  ResetState();
}

void SmartButtonHoldable::OnDisable() {
  SmartButton::OnDisable();
  ResetState();
}

// The click goes to SmartButton by name, since this class's own OnPointerClick resets the state
// and would end the hold after one repeat.
void SmartButtonHoldable::Update() {
  if (!isPressing || !hasPointer_) return;
  const float now = Time::CurrentTime();
  if (now < lastTrigger + currentInterval) return;
  lastTrigger = now;
  // With the defaults the interval runs 0.2, 0.15, 0.1, 0.05 and then stays at the 0.02 floor.
  currentInterval = std::max(triggerMinimumInterval, currentInterval - intervalDecrease);
  // The first firing only arms the repetition.
  if (isFirstPressDone_) SmartButton::OnPointerClick(pressData_);
  isFirstPressDone_ = true;
}

void SmartToggle::OnPointerClick(platform::PointerEventData& data) {
  if (core.IsBlockingInteraction(IsInteractable())) return;
  Toggle::OnPointerClick(data);
}

void SmartToggle::OnSubmit(platform::BaseEventData& data) {
  if (core.IsBlockingInteraction(IsInteractable())) return;
  Toggle::OnSubmit(data);
}

void SmartToggle::DoStateTransition(SelectionState state, bool instant) {
  const std::string name = StateName(state);
  if (isActiveAndEnabled()) core.DoStateTransition(name, instant);
  core.HandleTint(transition, colors, name);
  Toggle::DoStateTransition(state, instant);
}

}  // namespace Korvel
