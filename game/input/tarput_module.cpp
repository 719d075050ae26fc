/*
 * Turns touches, mouse buttons and navigation axes into interface events for the event system's
 * selected or pointed-at objects. UpdateModule samples the mouse position, ShouldActivateModule
 * compares the last two samples, and Process sends keyboard and axis events first, then touches,
 * then the mouse when there is no touch. Presses and releases pass through a check of the game's
 * interaction blocker, and a release that falls in a block is remembered or detected later so that
 * its widget does not stay held. On a desktop without focus, UpdateModule, ActivateModule and
 * Process do nothing beyond ending a drag in progress.
 */
#include "game/input/tarput_module.h"

#include <algorithm>

#include "platform/input/input.h"

using namespace platform;

void TarputModule::Initialize(BaseGameController* controller) { gameController = controller; }

void TarputModule::SetGameController(GameController* controller) { Initialize(controller); }

// Until a controller is set, or once it is gone, nothing counts as blocked, so menus work without
// a game.
bool TarputModule::IsInteractionBlocked() const {
  BaseGameController* gc = gameController.Get();
  return gc != nullptr && gc->interaction().Blocked();
}

bool TarputModule::IsDesktop() const { return SystemInfo::IsDesktop(); }

bool TarputModule::IgnoresInput() const { return IsDesktop() && !Application::IsFocused(); }

void TarputModule::UpdateModule() {
  if (IgnoresInput()) {
    // Losing focus mid-drag must not leave a widget dragging forever.
    if (PointerEventData* data = inputPointerEvent_; data != nullptr && data->pointerDrag && data->dragging) {
      ExecuteEvents::Execute<IEndDragHandler>(data->pointerDrag.Get(), [&](IEndDragHandler& h) { h.OnEndDrag(*data); });
    }
    // The drag state is cleared even when no end-drag was sent, so a drag cannot resume from old
    // data when focus returns.
    if (PointerEventData* data = inputPointerEvent_) {
      data->dragging = false;
      data->pointerDrag.Reset();
    }
    inputPointerEvent_ = nullptr;
    return;
  }
  // The old sample moves down before the new one is read; ShouldActivateModule takes the
  // difference of the two as mouse movement.
  m_LastMousePosition = m_MousePosition;
  m_MousePosition = input().mousePosition();
}

bool TarputModule::IsModuleSupported() const {
  return m_ForceModuleActive || input().mousePresent() || input().touchSupported();
}

// One sign of input is enough: a button going down, an axis off zero, a moved mouse, a left press
// or a touch. The base class can still refuse before these are looked at.
bool TarputModule::ShouldActivateModule() const {
  if (!PointerInputModule::ShouldActivateModule()) return false;
  bool shouldActivate = m_ForceModuleActive;
  shouldActivate |= input().GetButtonDown(m_SubmitButton);
  shouldActivate |= input().GetButtonDown(m_CancelButton);
  shouldActivate |= !Mathf::Approximately(input().GetAxisRaw(m_HorizontalAxis), 0.0f);
  shouldActivate |= !Mathf::Approximately(input().GetAxisRaw(m_VerticalAxis), 0.0f);
  // The squared length is enough here, since the question is just whether the mouse moved.
  const Vector2 moved = m_MousePosition - m_LastMousePosition;
  shouldActivate |= glm::dot(moved, moved) > 0.0f;
  shouldActivate |= input().GetMouseButtonDown(0);
  shouldActivate |= input().touchCount() > 0;
  return shouldActivate;
}

void TarputModule::ActivateModule() {
  if (IgnoresInput()) return;
  PointerInputModule::ActivateModule();
  // Both samples start equal, so the jump from wherever the mouse was before does not count as
  // movement.
  m_MousePosition = input().mousePosition();
  m_LastMousePosition = m_MousePosition;
  EventSystem* es = eventSystem();
  if (es == nullptr) return;
  GameObject* toSelect = es->currentSelectedGameObject();
  // An existing selection is kept; the event system's first object is the fallback, and it may be
  // null too.
  if (toSelect == nullptr) toSelect = es->firstSelectedGameObject.Get();
  es->SetSelectedGameObject(toSelect, &GetBaseEventData());
}

void TarputModule::DeactivateModule() {
  PointerInputModule::DeactivateModule();
  ClearSelection();
}

void TarputModule::Process() {
  if (IgnoresInput() || eventSystem() == nullptr) return;
  // A selected object that uses the update event, as a text field might, keeps the same frame's
  // input from also moving the selection or submitting.
  bool usedEvent = SendUpdateEventToSelectedObject();
  if (eventSystem()->sendNavigationEvents) {
    if (!usedEvent) usedEvent |= SendMoveEventToSelectedObject();
    if (!usedEvent) SendSubmitEventToSelectedObject();
  }
  // Touches go first, and a frame with at least one touch skips the mouse, so mouse input derived
  // from a finger cannot press the same widget twice.
  if (!ProcessTouchEvents() && input().mousePresent()) ProcessMouseEvent(0);
}

bool TarputModule::SendUpdateEventToSelectedObject() {
  GameObject* selected = eventSystem()->currentSelectedGameObject();
  if (selected == nullptr) return false;
  BaseEventData& data = GetBaseEventData();
  ExecuteEvents::Execute<IUpdateSelectedHandler>(selected,
                                                 [&](IUpdateSelectedHandler& h) { h.OnUpdateSelected(data); });
  return data.used();
}

// On the frame an axis button goes down, a partial value is rounded out to full deflection: an
// axis that has ramped up to 0.2 gives 1, and -0.2 gives -1. Without a fresh press the raw value
// passes through.
Vector2 TarputModule::GetRawMoveVector() const {
  Vector2 move(input().GetAxisRaw(m_HorizontalAxis), input().GetAxisRaw(m_VerticalAxis));
  if (input().GetButtonDown(m_HorizontalAxis)) {
    if (move.x < 0.0f) move.x = -1.0f;
    if (move.x > 0.0f) move.x = 1.0f;
  }
  if (input().GetButtonDown(m_VerticalAxis)) {
    if (move.y < 0.0f) move.y = -1.0f;
    if (move.y > 0.0f) move.y = 1.0f;
  }
  return move;
}

bool TarputModule::SendMoveEventToSelectedObject() {
  // Unscaled time keeps held directions repeating in menus while the game's time is slowed or
  // stopped.
  const float time = Time::UnscaledTime();
  const Vector2 movement = GetRawMoveVector();
  if (Mathf::Approximately(movement.x, 0.0f) && Mathf::Approximately(movement.y, 0.0f)) {
    // Letting go ends the series, so the next held direction starts again with the long delay.
    m_ConsecutiveMoveCount = 0;
    return false;
  }
  // A positive dot product means less than a quarter turn from the last move sent; right followed
  // by up gives 0 and counts as a new direction.
  const bool similarDir = glm::dot(movement, m_LastMoveVector) > 0.0f;
  const bool buttonDown = input().GetButtonDown(m_HorizontalAxis) || input().GetButtonDown(m_VerticalAxis);
  // A fresh press is sent at once, and just held directions wait. With the defaults, a press at 0
  // s makes the count 1, the first repeat comes after 0.5 s, and later ones follow at intervals of
  // 1 / 10 = 0.1 s.
  if (!buttonDown) {
    // The first repeat of a held direction waits longer than the ones after it.
    const float wait = similarDir && m_ConsecutiveMoveCount == 1 ? m_RepeatDelay : 1.0f / m_InputActionsPerSecond;
    if (time <= m_PrevActionTime + wait) return false;
  }
  AxisEventData& axis = GetAxisEventData(movement.x, movement.y, 0.6f);
  if (axis.moveDir != MoveDirection::None) {
    ExecuteEvents::Execute<IMoveHandler>(eventSystem()->currentSelectedGameObject(),
                                         [&](IMoveHandler& h) { h.OnMove(axis); });
    // A turn restarts the count, so the new direction gets the long first delay after this move.
    if (!similarDir) m_ConsecutiveMoveCount = 0;
    ++m_ConsecutiveMoveCount;
    m_PrevActionTime = time;
    m_LastMoveVector = movement;
  } else {
    m_ConsecutiveMoveCount = 0;
  }
  return axis.used();
}

bool TarputModule::SendSubmitEventToSelectedObject() {
  GameObject* selected = eventSystem()->currentSelectedGameObject();
  if (selected == nullptr) return false;
  BaseEventData& data = GetBaseEventData();
  // Submit and cancel are tested separately and share one event object; if both go down in a
  // frame, both handlers run.
  if (input().GetButtonDown(m_SubmitButton)) {
    ExecuteEvents::Execute<ISubmitHandler>(selected, [&](ISubmitHandler& h) { h.OnSubmit(data); });
  }
  if (input().GetButtonDown(m_CancelButton)) {
    ExecuteEvents::Execute<ICancelHandler>(selected, [&](ICancelHandler& h) { h.OnCancel(data); });
  }
  return data.used();
}

// Handles each touch as a left-button pointer keyed by its finger id. A finger that lands during a
// block gets its pointer data without a press, and is no longer new once the block ends, so
// holding it through the block does not press anything afterwards.
bool TarputModule::ProcessTouchEvents() {
  BaseInput& in = input();
  const int count = in.touchCount();
  const bool blocked = IsInteractionBlocked();
  fingersOnScreen_.clear();
  for (int i = 0; i < count; ++i) {
    const UiTouch touch = in.GetTouch(i);
    // Indirect touches are skipped here, but they still count in the result and so still keep the
    // mouse from being processed.
    if (touch.type == UiTouch::Type::Indirect) continue;
    fingersOnScreen_.push_back(touch.fingerId);
    PointerEventData* data = nullptr;
    const bool created = GetPointerData(touch.fingerId, data, true);
    data->Reset();
    bool pressed = false, released = false;
    const bool lifted = touch.phase == UiTouch::Phase::Ended || touch.phase == UiTouch::Phase::Canceled;
    if (!blocked) {
      pressed = created || touch.phase == UiTouch::Phase::Began;
      released = lifted;
    } else if (lifted && std::find(liftedWhileBlocked_.begin(), liftedWhileBlocked_.end(), touch.fingerId) ==
                             liftedWhileBlocked_.end()) {
      // Each finger is listed once, and its pointer data is kept, because
      // ReleaseFingersLiftedWhileBlocked needs both when the block ends.
      liftedWhileBlocked_.push_back(touch.fingerId);
    }
    // New data has no earlier position, so it starts at the touch; otherwise the first delta would
    // be measured from an unrelated point. A known finger going from (100, 200) to (110, 200)
    // gives (10, 0).
    if (created) data->position = touch.position;
    data->delta = pressed ? Vector2(0.0f) : touch.position - data->position;
    data->position = touch.position;
    data->button = PointerEventData::InputButton::Left;
    if (touch.phase == UiTouch::Phase::Canceled) {
      // A cancelled touch has no target, so its release is processed with no object under the
      // finger.
      data->pointerCurrentRaycast.Clear();
    } else {
      eventSystem()->RaycastAll(*data, raycastResultCache_);
      data->pointerCurrentRaycast = FindFirstRaycast(raycastResultCache_);
      raycastResultCache_.clear();
    }
    ProcessPress(*data, pressed, released, true);
    // The data must outlive ProcessPress, which still needs it for the release; after that a
    // lifted finger neither hovers nor drags.
    if (released) {
      RemovePointerData(*data);
    } else {
      ProcessMove(*data);
      ProcessDrag(*data);
    }
  }
  // Runs after the loop because it needs the full list of this frame's fingers, and on frames with
  // no touches too, since a lifted finger no longer appears among them.
  if (!blocked && !liftedWhileBlocked_.empty()) ReleaseFingersLiftedWhileBlocked(fingersOnScreen_);
  return count > 0;
}

void TarputModule::ReleaseFingersLiftedWhileBlocked(const std::vector<int>& fingersOnScreen) {
  const std::vector<int> lifted = std::move(liftedWhileBlocked_);
  // The list was moved from, and its content is unspecified until it is cleared for the next
  // block.
  liftedWhileBlocked_.clear();
  for (const int finger : lifted) {
    // A finger that came back this frame was handled as a touch of its own.
    if (std::find(fingersOnScreen.begin(), fingersOnScreen.end(), finger) != fingersOnScreen.end()) continue;
    PointerEventData* data = nullptr;
    // With false no data is created, so a finger without a pointer stays null and is passed over.
    GetPointerData(finger, data, false);
    if (data == nullptr) continue;
    // The release itself fell in the block: end the hold, but click nothing.
    data->eligibleForClick = false;
    ProcessPress(*data, false, true, true);
    RemovePointerData(*data);
  }
}

PointerInputModule::MouseState& TarputModule::GetMousePointerEventData(int id) {
  MouseState& state = PointerInputModule::GetMousePointerEventData(id);
  // Hover and movement go on while blocked; only the buttons are held still.
  if (IsInteractionBlocked()) {
    for (ButtonState& b : state.buttons) b.buttonState = PointerEventData::FramePressState::NotChanged;
    return state;
  }
  // A button let go during a block is never reported as released again: let go of it now,
  // clicking nothing, or its widget would stay pressed (or dragged) until the next press.
  for (int i = 0; i < 3; ++i) {
    // Slot i and mouse button i must mean the same button here, since the same index asks for the
    // physical state below.
    ButtonState& b = state.buttons[i];
    PointerEventData* data = b.buttonData;
    if (b.buttonState != PointerEventData::FramePressState::NotChanged || data == nullptr) continue;
    // Still pressed or dragged in the data while the button is physically up means the release was
    // missed; a button that is really held is left alone.
    if ((data->pointerPress || data->dragging) && !input().GetMouseButton(i)) {
      data->eligibleForClick = false;
      b.buttonState = PointerEventData::FramePressState::Released;
    }
  }
  return state;
}

void TarputModule::ProcessMouseEvent(int id) {
  MouseState& state = GetMousePointerEventData(id);
  ButtonState& left = state.GetButtonState(PointerEventData::InputButton::Left);
  m_CurrentFocusedObject = left.buttonData->pointerCurrentRaycast.gameObject;
  ProcessPress(*left.buttonData, left.PressedThisFrame(), left.ReleasedThisFrame(), false);
  // Hover follows the left button's data alone; right and middle add presses and drags without
  // sending movement again.
  ProcessMove(*left.buttonData);
  ProcessDrag(*left.buttonData);
  ButtonState& right = state.GetButtonState(PointerEventData::InputButton::Right);
  ProcessPress(*right.buttonData, right.PressedThisFrame(), right.ReleasedThisFrame(), false);
  ProcessDrag(*right.buttonData);
  ButtonState& middle = state.GetButtonState(PointerEventData::InputButton::Middle);
  ProcessPress(*middle.buttonData, middle.PressedThisFrame(), middle.ReleasedThisFrame(), false);
  ProcessDrag(*middle.buttonData);
  PointerEventData& data = *left.buttonData;
  // Scrolling is read from the left button's data and goes to the scroll handler found for the
  // object under the pointer, whether or not a button is down.
  if (!Mathf::Approximately(glm::dot(data.scrollDelta, data.scrollDelta), 0.0f)) {
    GameObject* scrollHandler =
        ExecuteEvents::GetEventHandler<IScrollHandler>(data.pointerCurrentRaycast.gameObject.Get());
    ExecuteEvents::ExecuteHierarchy<IScrollHandler>(scrollHandler, [&](IScrollHandler& h) { h.OnScroll(data); });
  }
}
