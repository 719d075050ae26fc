// Buttons and toggles that refuse taps for a while after an accepted one and report their
// visual state through events; and a button that repeats its click while held.
#pragma once

#include <string>

#include "platform/core/core.h"
#include "platform/ui/ui.h"

namespace Korvel {

class SmartCore {
public:
  enum class BlockResult { Succeeded = 0, Failed = 1 };

  bool useEvents = false;
  float delayInteraction = 0.5f;  // seconds after an accepted click
  float blockUntil = 0.0f;        // scaled time
  platform::VoidEvent onNormal, onHighlighted, onPressed, onDisabled;
  platform::ColorEvent onColorTint;

  BlockResult BlockInteraction(float length);
  bool IsBlockingInteraction(bool isInteractable);
  void ResetInteraction();
  void DoStateTransition(const std::string& state, bool instant);
  void HandleTint(platform::Selectable::Transition transition, const platform::ColorBlock& colors,
                  const std::string& state);
};

class SmartButton : public platform::Button {
public:
  SmartCore core;
  SmartCore::BlockResult BlockInteraction(float length) { return core.BlockInteraction(length); }
  void OnPointerClick(platform::PointerEventData& data) override;
  void OnSubmit(platform::BaseEventData& data) override;

protected:
  void DoStateTransition(SelectionState state, bool instant) override;
};

class SmartButtonHoldable : public SmartButton {
public:
  float triggerInterval = 0.2f;          // seconds before the first repeat
  float intervalDecrease = 0.05f;        // seconds taken off per repeat
  float triggerMinimumInterval = 0.02f;  // fastest repeat
  float lastTrigger = 0.0f;
  float currentInterval = 0.2f;
  bool isPressing = false;

  void ResetState();
  bool isFirstPressDone() const { return isFirstPressDone_; }

  void Awake() override;
  void OnPointerDown(platform::PointerEventData& data) override;
  void OnPointerUp(platform::PointerEventData& data) override;
  void OnPointerExit(platform::PointerEventData& data) override;
  void OnPointerClick(platform::PointerEventData& data) override;
  void Update() override;
  // A hidden button lets go of its press: the finger may lift while no event reaches it.
  void OnDisable() override;

private:
  bool isFirstPressDone_ = false;
  // The press as it began; the event system's own data for it is not kept across frames.
  platform::PointerEventData pressData_{nullptr};
  bool hasPointer_ = false;
};

class SmartToggle : public platform::Toggle {
public:
  SmartCore core;
  void OnPointerClick(platform::PointerEventData& data) override;
  void OnSubmit(platform::BaseEventData& data) override;

protected:
  void DoStateTransition(SelectionState state, bool instant) override;
};

}  // namespace Korvel
