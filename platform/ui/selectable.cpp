/*
 * Drives the visual state, selection and directional navigation of interactive widgets, and builds
 * buttons, grouped toggles and a text field on top. Pointer and selection events set flags,
 * currentSelectionState ranks those flags into one state, and
 * EvaluateAndTransitionToSelectionState applies it as a tint. Enabled widgets sit in one shared
 * list that navigation searches. Toggles in a group switch each other off through the group, while
 * the text field passes each edit through SetTextWithoutNotify, which applies the length limit and
 * refreshes the display.
 */
#include "platform/ui/selectable.h"

#include <algorithm>

#include "platform/ui/text.h"

namespace platform {

namespace {
// A function-local static is built on first use, so widgets enabled during start-up find a ready
// list. It holds raw pointers that OnEnable adds and OnDisable removes.
std::vector<Selectable*>& AllSelectables() {
  static std::vector<Selectable*> list;
  return list;
}
}  // namespace

const char* Selectable::StateName(SelectionState state) {
  switch (state) {
    case SelectionState::Normal:
      return "Normal";
    case SelectionState::Highlighted:
      return "Highlighted";
    case SelectionState::Pressed:
      return "Pressed";
    case SelectionState::Selected:
      return "Selected";
    case SelectionState::Disabled:
      return "Disabled";
  }
  return "Normal";
}

// This is the live list, not a copy: enabling or disabling a widget while looping over it
// invalidates the iterators.
const std::vector<Selectable*>& Selectable::allSelectables() { return AllSelectables(); }

void Selectable::Awake() {
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnEnable() {
  AllSelectables().push_back(this);
  // OnDisable cleared the flag, so the selection is read back from the event system in case this
  // object is still the selected one.
  if (EventSystem* es = EventSystem::current(); es != nullptr && es->currentSelectedGameObject() == &gameObject()) {
    hasSelection_ = true;
  }
  pointerDown_ = false;
  EvaluateAndTransitionToSelectionState(true);
}

void Selectable::OnDisable() {
  std::erase(AllSelectables(), this);
  pointerInside_ = pointerDown_ = hasSelection_ = false;
  transitioned_ = false;
  // Calls the transition directly instead of evaluating, so the graphic returns to its normal tint
  // whatever the state was. With transitioned_ cleared, a later LateUpdate would apply the state
  // afresh.
  DoStateTransition(SelectionState::Normal, true);
}

void Selectable::LateUpdate() {
  if (!transitioned_ || currentSelectionState() != lastState_) EvaluateAndTransitionToSelectionState();
}

// Switching off also gives up the event system's selection if this object holds it, so keyboard
// navigation does not stay on a disabled widget.
void Selectable::SetInteractable(bool value) {
  if (interactable_ == value) return;
  interactable_ = value;
  if (!value) {
    if (EventSystem* es = EventSystem::current(); es != nullptr && es->currentSelectedGameObject() == &gameObject()) {
      es->SetSelectedGameObject(nullptr);
    }
  }
  if (isActiveAndEnabled()) EvaluateAndTransitionToSelectionState();
}

bool Selectable::IsInteractable() const { return interactable_ && CanvasGroup::AllowsInteraction(gameObject()); }

// The order of the tests is the priority: a widget that is hovered, selected and held shows
// Pressed, falls back to Selected on release, and shows Disabled whenever interaction is off.
Selectable::SelectionState Selectable::currentSelectionState() const {
  if (!IsInteractable()) return SelectionState::Disabled;
  if (pointerDown_) return SelectionState::Pressed;
  if (hasSelection_) return SelectionState::Selected;
  if (pointerInside_) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

void Selectable::EvaluateAndTransitionToSelectionState(bool instant) {
  // Instant requests pass even while inactive, so OnEnable's first tint is applied in any case.
  if (!isActiveAndEnabled() && !instant) return;
  lastState_ = currentSelectionState();
  transitioned_ = true;
  DoStateTransition(lastState_, instant);
}

void Selectable::StartColorTween(Color target, bool instant) {
  if (Graphic* g = targetGraphic.Get()) g->CrossFadeColor(target, instant ? 0.0f : colors.fadeDuration, true, true);
}

void Selectable::DoStateTransition(SelectionState state, bool instant) {
  if (transition != Transition::ColorTint) return;
  Color c = colors.normalColor;
  switch (state) {
    case SelectionState::Normal:
      c = colors.normalColor;
      break;
    case SelectionState::Highlighted:
      c = colors.highlightedColor;
      break;
    case SelectionState::Pressed:
      c = colors.pressedColor;
      break;
    case SelectionState::Selected:
      c = colors.selectedColor;
      break;
    case SelectionState::Disabled:
      c = colors.disabledColor;
      break;
  }
  StartColorTween(c * colors.colorMultiplier, instant);
}

void Selectable::Select() {
  EventSystem* es = EventSystem::current();
  // Refuses to start a selection change from within another one that is still in progress.
  if (es == nullptr || es->alreadySelecting()) return;
  es->SetSelectedGameObject(&gameObject());
}

void Selectable::OnPointerDown(PointerEventData& data) {
  if (data.button != PointerEventData::InputButton::Left) return;
  if (IsInteractable() && navigation.mode != Navigation::Mode::None && EventSystem::current() != nullptr) {
    EventSystem::current()->SetSelectedGameObject(&gameObject(), &data);
  }
  // Recorded even when the widget is not interactable, because Disabled outranks Pressed. If
  // interaction returns during the hold, the pressed look appears.
  pointerDown_ = true;
  EvaluateAndTransitionToSelectionState();
}

void Selectable::OnPointerUp(PointerEventData& data) {
  if (data.button != PointerEventData::InputButton::Left) return;
  pointerDown_ = false;
  EvaluateAndTransitionToSelectionState();
}

void Selectable::OnPointerEnter(PointerEventData&) {
  pointerInside_ = true;
  EvaluateAndTransitionToSelectionState();
}

void Selectable::OnPointerExit(PointerEventData&) {
  pointerInside_ = false;
  EvaluateAndTransitionToSelectionState();
}

void Selectable::OnSelect(BaseEventData&) {
  hasSelection_ = true;
  EvaluateAndTransitionToSelectionState();
}

void Selectable::OnDeselect(BaseEventData&) {
  hasSelection_ = false;
  EvaluateAndTransitionToSelectionState();
}

// Scores each candidate by dot / |d|^2, which rises as it gets nearer or better aligned. Going
// right, a target at (30, 40) scores 30 / 2500 = 0.012 and beats one at (100, 0) with 0.01. Equal
// scores keep the earlier list entry, and null means nothing lies that way.
Selectable* Selectable::FindSelectable(Vector2 direction) const {
  direction = Vec2::Normalized(direction);
  const RectTransform* own = GetComponent<RectTransform>();
  const Vector2 from = own != nullptr ? own->ScreenRect().center() : Vector2(transform().position());
  Selectable* best = nullptr;
  float bestScore = 0.0f;
  for (Selectable* s : AllSelectables()) {
    if (s == this || !s->IsInteractable() || s->navigation.mode == Navigation::Mode::None) continue;
    const RectTransform* rt = s->GetComponent<RectTransform>();
    const Vector2 to = rt != nullptr ? rt->ScreenRect().center() : Vector2(s->transform().position());
    const Vector2 d = to - from;
    const float dot = glm::dot(direction, d);
    // Drops targets behind or exactly beside this one, and also those at the same point, which
    // would otherwise divide by zero below.
    if (dot <= 0.0f) continue;
    // Prefers near targets straight ahead: dot / |d|^2.
    const float score = dot / glm::dot(d, d);
    if (score > bestScore) {
      bestScore = score;
      best = s;
    }
  }
  return best;
}

Selectable* Selectable::FindSelectableOnLeft() const {
  // Explicit links are returned as configured and may be null; there is no fallback to the search.
  if (navigation.mode == Navigation::Mode::Explicit) return navigation.selectOnLeft.Get();
  if (navigation.mode == Navigation::Mode::Horizontal || navigation.mode == Navigation::Mode::Automatic)
    return FindSelectable({-1.0f, 0.0f});
  return nullptr;
}
Selectable* Selectable::FindSelectableOnRight() const {
  if (navigation.mode == Navigation::Mode::Explicit) return navigation.selectOnRight.Get();
  if (navigation.mode == Navigation::Mode::Horizontal || navigation.mode == Navigation::Mode::Automatic)
    return FindSelectable({1.0f, 0.0f});
  return nullptr;
}
Selectable* Selectable::FindSelectableOnUp() const {
  if (navigation.mode == Navigation::Mode::Explicit) return navigation.selectOnUp.Get();
  if (navigation.mode == Navigation::Mode::Vertical || navigation.mode == Navigation::Mode::Automatic)
    return FindSelectable({0.0f, 1.0f});
  return nullptr;
}
Selectable* Selectable::FindSelectableOnDown() const {
  if (navigation.mode == Navigation::Mode::Explicit) return navigation.selectOnDown.Get();
  if (navigation.mode == Navigation::Mode::Vertical || navigation.mode == Navigation::Mode::Automatic)
    return FindSelectable({0.0f, -1.0f});
  return nullptr;
}

void Selectable::OnMove(AxisEventData& data) {
  Selectable* next = nullptr;
  switch (data.moveDir) {
    case MoveDirection::Left:
      next = FindSelectableOnLeft();
      break;
    case MoveDirection::Right:
      next = FindSelectableOnRight();
      break;
    case MoveDirection::Up:
      next = FindSelectableOnUp();
      break;
    case MoveDirection::Down:
      next = FindSelectableOnDown();
      break;
    case MoveDirection::None:
      break;
  }
  // The activity check matters for explicit links, since searched targets come from the list of
  // enabled widgets. The event is used only when there is somewhere to go.
  if (next != nullptr && next->IsActive()) {
    data.Use();
    next->Select();
  }
}

void Button::Press() {
  if (!IsActive() || !IsInteractable()) return;
  onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData& data) {
  if (data.button != PointerEventData::InputButton::Left) return;
  Press();
}

void Button::OnSubmit(BaseEventData&) { Press(); }

// Leaves the old group before joining the new one. A toggle that is already on then switches the
// new group's others off, so joining keeps at most one on. An inactive toggle registers later, in
// OnEnable.
void Toggle::SetGroup(ToggleGroup* group) {
  if (ToggleGroup* old = group_.Get()) old->UnregisterToggle(*this);
  group_ = group;
  if (group != nullptr && isActiveAndEnabled()) group->RegisterToggle(*this);
  if (group != nullptr && isOn_ && isActiveAndEnabled()) group->NotifyToggleOn(*this);
}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  if (ToggleGroup* g = group_.Get()) g->RegisterToggle(*this);
  PlayEffect(true);
}

// Setting the current value again does nothing, which also ends the recursion through the group.
void Toggle::Set(bool value, bool notify) {
  if (isOn_ == value) return;
  isOn_ = value;
  if (ToggleGroup* g = group_.Get(); g != nullptr && isActiveAndEnabled()) {
    // isOn_ has already changed, so AnyTogglesOn sees the new value. Turning off the only lit
    // toggle finds none on and, unless allowSwitchOff is set, puts it back on. When another toggle
    // lights up, this one finds that one on and stays off.
    if (isOn_ || (!g->AnyTogglesOn() && !g->allowSwitchOff)) {
      isOn_ = true;
      g->NotifyToggleOn(*this, notify);
    }
  }
  PlayEffect(false);
  if (notify) onValueChanged.Invoke(isOn_);
}

void Toggle::PlayEffect(bool /*instant*/) {
  if (Graphic* g = graphic.Get()) g->CrossFadeAlpha(isOn_ ? 1.0f : 0.0f, 0.0f, true);
}

void Toggle::InternalToggle() {
  if (!IsActive() || !IsInteractable()) return;
  SetIsOn(!isOn_);
}

void Toggle::OnPointerClick(PointerEventData& data) {
  if (data.button != PointerEventData::InputButton::Left) return;
  InternalToggle();
}

void Toggle::OnSubmit(BaseEventData&) { InternalToggle(); }

void ToggleGroup::RegisterToggle(Toggle& toggle) {
  // OnEnable registers on each enabling, so a toggle already in the list must not be added twice.
  if (std::find(toggles_.begin(), toggles_.end(), Ref<Toggle>(toggle)) == toggles_.end())
    toggles_.emplace_back(&toggle);
}

void ToggleGroup::UnregisterToggle(Toggle& toggle) { std::erase(toggles_, Ref<Toggle>(toggle)); }

// Passes notify on, so a silent change stays silent for the toggles it switches off as well.
void ToggleGroup::NotifyToggleOn(Toggle& toggle, bool notify) {
  for (const Ref<Toggle>& t : toggles_) {
    Toggle* other = t.Get();
    if (other == nullptr || other == &toggle) continue;
    if (notify) {
      other->SetIsOn(false);
    } else {
      other->SetIsOnWithoutNotify(false);
    }
  }
}

bool ToggleGroup::AnyTogglesOn() const {
  for (const Ref<Toggle>& t : toggles_) {
    if (t && t->isOn()) return true;
  }
  return false;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (const Ref<Toggle>& t : toggles_) {
    if (t && t->isOn()) out.push_back(t.Get());
  }
  return out;
}

void InputField::SetText(std::string value) {
  SetTextWithoutNotify(std::move(value));
  onValueChanged.Invoke(text_);
}

// The limit counts code points, not bytes: with a limit of 3, four two-byte letters are cut to
// three letters, or 6 bytes. Text within the limit keeps its exact bytes.
void InputField::SetTextWithoutNotify(std::string value) {
  if (characterLimit > 0) {
    std::u32string chars = DecodeUtf8(value);
    if (chars.size() > static_cast<std::size_t>(characterLimit)) {
      chars.resize(static_cast<std::size_t>(characterLimit));
      value = EncodeUtf8(chars);
    }
  }
  text_ = std::move(value);
  Refresh();
}

void InputField::Refresh() {
  if (Text* t = textComponent.Get()) {
    // Typed angle brackets must show as characters and not be taken for tags.
    t->supportRichText = false;
    t->SetText(text_);
  }
  if (Text* p = placeholder.Get()) p->gameObject().SetActive(text_.empty());
}

void InputField::ActivateInputField() {
  if (!IsActive() || !IsInteractable()) return;
  focused_ = true;
  Select();
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared before the event fires, so a listener that calls back in, or a deselect after a
  // submit, does not end the same edit twice.
  focused_ = false;
  onEndEdit.Invoke(text_);
}

void InputField::AppendText(const std::string& typed) {
  if (!focused_ || typed.empty()) return;
  SetText(text_ + typed);
}

void InputField::Backspace() {
  if (!focused_ || text_.empty()) return;
  // Works on code points, because removing one byte would leave half of a multi-byte character
  // behind.
  std::u32string chars = DecodeUtf8(text_);
  chars.pop_back();
  SetText(EncodeUtf8(chars));
}

void InputField::OnPointerClick(PointerEventData& data) {
  if (data.button == PointerEventData::InputButton::Left) ActivateInputField();
}

// Submit toggles editing: it ends a running edit, or starts one on a field that is selected but
// not focused.
void InputField::OnSubmit(BaseEventData&) {
  if (focused_) {
    DeactivateInputField();
  } else {
    ActivateInputField();
  }
}

void InputField::OnUpdateSelected(BaseEventData& data) {
  if (focused_) data.Use();
}

void InputField::OnDeselect(BaseEventData& data) {
  // Losing the selection also ends the edit, so onEndEdit fires before the base class updates the
  // visual state.
  DeactivateInputField();
  Selectable::OnDeselect(data);
}

}  // namespace platform
