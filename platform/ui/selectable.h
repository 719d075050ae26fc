// Interactive widgets: the selectable base with its visual states and colour-tint
// transitions, buttons, toggles with groups, and a one-line input field.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/event_system.h"
#include "platform/ui/text.h"

namespace platform {

// Tints for the visual states. By default, disabled shares the pressed grey and differs by its
// half alpha.
struct ColorBlock {
  Color normalColor = Colors::White;
  Color highlightedColor{0.9608f, 0.9608f, 0.9608f, 1.0f};
  Color pressedColor{0.7843f, 0.7843f, 0.7843f, 1.0f};
  Color selectedColor{0.9608f, 0.9608f, 0.9608f, 1.0f};
  Color disabledColor{0.7843f, 0.7843f, 0.7843f, 0.5f};
  // Multiplies whichever state colour is chosen, just before the tween starts.
  float colorMultiplier = 1.0f;  // [1..5]
  float fadeDuration = 0.1f;     // seconds
};

// Chooses how directional moves find the next widget. Horizontal and Vertical search on one axis
// only, Automatic on both; Explicit follows the four references and None goes nowhere.
struct Navigation {
  enum class Mode { None = 0, Horizontal = 1, Vertical = 2, Automatic = 3, Explicit = 4 };
  Mode mode = Mode::Automatic;
  // Writing "class" here also declares Selectable in the namespace, which is needed because its
  // definition below holds a Navigation by value.
  Ref<class Selectable> selectOnUp, selectOnDown, selectOnLeft, selectOnRight;
};

// Base for widgets that can be hovered, pressed, selected and navigated. Subclasses that override
// OnEnable, OnDisable or OnDeselect must call the base version, which keeps the shared list and
// the state flags correct.
class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler,
                   public IMoveHandler {
public:
  enum class Transition { None = 0, ColorTint = 1 };
  enum class SelectionState { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };
  static const char* StateName(SelectionState state);

  Transition transition = Transition::ColorTint;
  ColorBlock colors;
  Ref<Graphic> targetGraphic;
  Navigation navigation;

  // The widget's own switch alone; use IsInteractable to decide whether input may act.
  bool interactable() const { return interactable_; }
  void SetInteractable(bool value);
  // Interactable, and no canvas group above forbids it.
  bool IsInteractable() const;
  bool IsActive() const { return isActiveAndEnabled(); }
  SelectionState currentSelectionState() const;
  bool isPointerInside() const { return pointerInside_; }
  bool isPointerDown() const { return pointerDown_; }
  bool hasSelection() const { return hasSelection_; }

  void Select();
  Selectable* FindSelectable(Vector2 direction) const;
  Selectable* FindSelectableOnLeft() const;
  Selectable* FindSelectableOnRight() const;
  Selectable* FindSelectableOnUp() const;
  Selectable* FindSelectableOnDown() const;
  // Holds the widgets that are enabled now, in the order they were enabled.
  static const std::vector<Selectable*>& allSelectables();

  void OnPointerDown(PointerEventData& data) override;
  void OnPointerUp(PointerEventData& data) override;
  void OnPointerEnter(PointerEventData& data) override;
  void OnPointerExit(PointerEventData& data) override;
  void OnSelect(BaseEventData& data) override;
  void OnDeselect(BaseEventData& data) override;
  void OnMove(AxisEventData& data) override;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  // Catches state changes that no event announces (a canvas group turning off interaction).
  void LateUpdate() override;

protected:
  // Override point for other visual effects. OnDisable calls it directly with Normal, so it can
  // run without a preceding evaluation.
  virtual void DoStateTransition(SelectionState state, bool instant);
  void EvaluateAndTransitionToSelectionState(bool instant = false);
  void StartColorTween(Color target, bool instant);

private:
  bool interactable_ = true;
  bool pointerInside_ = false;
  bool pointerDown_ = false;
  bool hasSelection_ = false;
  // The state last applied, compared with the current one in LateUpdate; meaningful only while
  // transitioned_ is true.
  SelectionState lastState_ = SelectionState::Normal;
  // False until a state has been applied since enabling, which forces the first evaluation even if
  // the state equals lastState_.
  bool transitioned_ = false;
};

// Clicks with the left button and submits both go through Press, so the same activity and
// interaction checks guard onClick either way.
class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
  VoidEvent onClick;
  void OnPointerClick(PointerEventData& data) override;
  void OnSubmit(BaseEventData& data) override;

protected:
  void Press();
};

class ToggleGroup;

// An on/off widget. User input passes through InternalToggle, which checks that the widget may
// act; SetIsOn and SetIsOnWithoutNotify skip that check but still follow the group's rule.
class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
  Ref<Graphic> graphic;  // the check mark, shown while on
  BoolEvent onValueChanged;

  bool isOn() const { return isOn_; }
  void SetIsOn(bool value) { Set(value, true); }
  void SetIsOnWithoutNotify(bool value) { Set(value, false); }
  ToggleGroup* group() const { return group_.Get(); }
  // Null takes the toggle out of its group.
  void SetGroup(ToggleGroup* group);

  void OnPointerClick(PointerEventData& data) override;
  void OnSubmit(BaseEventData& data) override;
  void OnEnable() override;

protected:
  void InternalToggle();
  void Set(bool value, bool notify);
  void PlayEffect(bool instant);

private:
  bool isOn_ = false;
  Ref<ToggleGroup> group_;
};

// At most one toggle on (exactly one unless allowSwitchOff).
class ToggleGroup final : public Component {
public:
  bool allowSwitchOff = false;
  void RegisterToggle(Toggle& toggle);
  void UnregisterToggle(Toggle& toggle);
  // Switches off the other members; the toggle passed in is left as it is and must already be on,
  // or those others may refuse to go off.
  void NotifyToggleOn(Toggle& toggle, bool notify = true);
  bool AnyTogglesOn() const;
  // Lists the toggles that are on, whether or not their objects are enabled.
  std::vector<Toggle*> ActiveToggles() const;

private:
  // Entries are references that can become empty, so each loop tests them before use.
  std::vector<Ref<Toggle>> toggles_;
};

// One line of editable text: typing goes to the selected field, submit ends the edit.
class InputField : public Selectable,
                   public IPointerClickHandler,
                   public ISubmitHandler,
                   public IUpdateSelectedHandler {
public:
  Ref<Text> textComponent;
  Ref<Text> placeholder;
  // Counted in code points and applied when text is set; lowering it does not shorten the present
  // text.
  int characterLimit = 0;  // 0: no limit
  StringEvent onValueChanged;
  // Fires once per edit with the final text, on submit or on losing the selection.
  StringEvent onEndEdit;

  const std::string& text() const { return text_; }
  void SetText(std::string value);
  void SetTextWithoutNotify(std::string value);
  bool isFocused() const { return focused_; }
  void ActivateInputField();
  void DeactivateInputField();
  // Typed characters (UTF-8) and backspace, as the keyboard bridge delivers them.
  void AppendText(const std::string& typed);
  void Backspace();

  void OnPointerClick(PointerEventData& data) override;
  void OnSubmit(BaseEventData& data) override;
  void OnUpdateSelected(BaseEventData& data) override;
  void OnDeselect(BaseEventData& data) override;

private:
  void Refresh();
  std::string text_;
  // True during an edit. Separate from being selected: after a submit the field can stay selected
  // without taking typed text.
  bool focused_ = false;
};

}  // namespace platform
