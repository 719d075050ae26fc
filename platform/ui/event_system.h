// The pointer event system: event data, handler interfaces, dispatch up the hierarchy, the
// graphic raycaster, the device input that modules read, and the pointer input module base
// with its bookkeeping (press, release, click counts, drag threshold, enter and exit).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/graphic.h"

namespace platform {

class EventSystem;
class BaseRaycaster;
class BaseInputModule;

struct RaycastResult {
  Ref<GameObject> gameObject;
  BaseRaycaster* module = nullptr;
  float distance = 0.0f;
  int index = 0;
  int depth = 0;
  int sortingOrder = 0;
  Vector2 screenPosition{0.0f};
  bool isValid() const { return static_cast<bool>(gameObject); }
  void Clear() { *this = RaycastResult{}; }
};

enum class MoveDirection { Left = 0, Up = 1, Right = 2, Down = 3, None = 4 };

class BaseEventData {
public:
  explicit BaseEventData(EventSystem* system) : eventSystem(system) {}
  virtual ~BaseEventData() = default;
  EventSystem* eventSystem;
  bool used() const { return used_; }
  void Use() { used_ = true; }
  void Reset() { used_ = false; }
  GameObject* selectedObject() const;

private:
  bool used_ = false;
};

class AxisEventData : public BaseEventData {
public:
  using BaseEventData::BaseEventData;
  Vector2 moveVector{0.0f};
  MoveDirection moveDir = MoveDirection::None;
};

class PointerEventData : public BaseEventData {
public:
  enum class InputButton { Left = 0, Right = 1, Middle = 2 };
  enum class FramePressState { Pressed = 0, Released = 1, PressedAndReleased = 2, NotChanged = 3 };
  using BaseEventData::BaseEventData;

  Ref<GameObject> pointerEnter;
  Ref<GameObject> pointerPress;  // the handler that took the press (or the click handler)
  Ref<GameObject> lastPress;
  Ref<GameObject> rawPointerPress;
  Ref<GameObject> pointerDrag;
  RaycastResult pointerCurrentRaycast;
  RaycastResult pointerPressRaycast;
  std::vector<Ref<GameObject>> hovered;
  bool eligibleForClick = false;
  int pointerId = -1;
  Vector2 position{0.0f};  // screen pixels, +Y up
  Vector2 delta{0.0f};
  Vector2 pressPosition{0.0f};
  float clickTime = 0.0f;  // unscaled
  int clickCount = 0;
  Vector2 scrollDelta{0.0f};
  bool useDragThreshold = true;
  bool dragging = false;
  InputButton button = InputButton::Left;

  bool IsPointerMoving() const { return glm::dot(delta, delta) > 0.0f; }
  bool IsScrolling() const { return glm::dot(scrollDelta, scrollDelta) > 0.0f; }
  GameObject* pointerPressObject() const { return pointerPress.Get(); }
  void SetPointerPress(GameObject* press) {
    if (press != pointerPress.Get()) lastPress = pointerPress;
    pointerPress = press;
  }
};

// Handler interfaces; a component implements the ones it wants.
class IEventSystemHandler {
public:
  virtual ~IEventSystemHandler() = default;
};
class IPointerEnterHandler : public virtual IEventSystemHandler {
public:
  virtual void OnPointerEnter(PointerEventData& data) = 0;
};
class IPointerExitHandler : public virtual IEventSystemHandler {
public:
  virtual void OnPointerExit(PointerEventData& data) = 0;
};
class IPointerDownHandler : public virtual IEventSystemHandler {
public:
  virtual void OnPointerDown(PointerEventData& data) = 0;
};
class IPointerUpHandler : public virtual IEventSystemHandler {
public:
  virtual void OnPointerUp(PointerEventData& data) = 0;
};
class IPointerClickHandler : public virtual IEventSystemHandler {
public:
  virtual void OnPointerClick(PointerEventData& data) = 0;
};
class IInitializePotentialDragHandler : public virtual IEventSystemHandler {
public:
  virtual void OnInitializePotentialDrag(PointerEventData& data) = 0;
};
class IBeginDragHandler : public virtual IEventSystemHandler {
public:
  virtual void OnBeginDrag(PointerEventData& data) = 0;
};
class IDragHandler : public virtual IEventSystemHandler {
public:
  virtual void OnDrag(PointerEventData& data) = 0;
};
class IEndDragHandler : public virtual IEventSystemHandler {
public:
  virtual void OnEndDrag(PointerEventData& data) = 0;
};
class IDropHandler : public virtual IEventSystemHandler {
public:
  virtual void OnDrop(PointerEventData& data) = 0;
};
class IScrollHandler : public virtual IEventSystemHandler {
public:
  virtual void OnScroll(PointerEventData& data) = 0;
};
class IUpdateSelectedHandler : public virtual IEventSystemHandler {
public:
  virtual void OnUpdateSelected(BaseEventData& data) = 0;
};
class ISelectHandler : public virtual IEventSystemHandler {
public:
  virtual void OnSelect(BaseEventData& data) = 0;
};
class IDeselectHandler : public virtual IEventSystemHandler {
public:
  virtual void OnDeselect(BaseEventData& data) = 0;
};
class IMoveHandler : public virtual IEventSystemHandler {
public:
  virtual void OnMove(AxisEventData& data) = 0;
};
class ISubmitHandler : public virtual IEventSystemHandler {
public:
  virtual void OnSubmit(BaseEventData& data) = 0;
};
class ICancelHandler : public virtual IEventSystemHandler {
public:
  virtual void OnCancel(BaseEventData& data) = 0;
};

namespace ExecuteEvents {

// Active and enabled components of the object that implement T.
template <typename T>
std::vector<T*> Handlers(GameObject* target) {
  std::vector<T*> out;
  if (target == nullptr || !target->activeInHierarchy()) return out;
  for (const auto& c : target->components()) {
    if (!c->isActiveAndEnabled()) continue;
    if (T* h = ComponentCast<T>(c.get())) out.push_back(h);
  }
  return out;
}

template <typename T>
bool CanHandleEvent(GameObject* target) {
  if (target == nullptr || !target->activeInHierarchy()) return false;
  for (const auto& c : target->components()) {
    if (c->isActiveAndEnabled() && ComponentCast<T>(c.get()) != nullptr) return true;
  }
  return false;
}

// Calls fn on every handler of the object; true when there was one.
template <typename T, typename Fn>
bool Execute(GameObject* target, Fn&& fn) {
  if (target == nullptr || !target->activeInHierarchy()) return false;
  const Ref<GameObject> alive(target);
  // Gathered before any is called, since a handler may add or remove components; the few an
  // object has are held on the stack.
  constexpr std::size_t kHeld = 8;
  T* held[kHeld];
  std::vector<T*> more;
  std::size_t count = 0;
  for (const auto& c : target->components()) {
    if (!c->isActiveAndEnabled()) continue;
    T* h = ComponentCast<T>(c.get());
    if (h == nullptr) continue;
    if (count < kHeld) {
      held[count] = h;
    } else {
      more.push_back(h);
    }
    ++count;
  }
  for (std::size_t i = 0; i < count && alive; ++i) fn(i < kHeld ? *held[i] : *more[i - kHeld]);
  return count > 0;
}

// The first object from target upwards that handles T.
template <typename T>
GameObject* GetEventHandler(GameObject* target) {
  for (Transform* t = target != nullptr ? &target->transform() : nullptr; t != nullptr; t = t->parent()) {
    if (CanHandleEvent<T>(&t->gameObject())) return &t->gameObject();
  }
  return nullptr;
}

// Sends to the first handler up the hierarchy; returns the object that took it.
template <typename T, typename Fn>
GameObject* ExecuteHierarchy(GameObject* target, Fn&& fn) {
  GameObject* handler = GetEventHandler<T>(target);
  if (handler != nullptr) Execute<T>(handler, fn);
  return handler;
}

}  // namespace ExecuteEvents

// A touch as the device reports it, in screen pixels with +Y up.
struct UiTouch {
  enum class Phase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };
  enum class Type { Direct = 0, Indirect = 1, Stylus = 2 };
  int fingerId = 0;
  Vector2 position{0.0f};
  Vector2 deltaPosition{0.0f};
  Phase phase = Phase::Began;
  Type type = Type::Direct;
};

// What input modules read from the devices. The default reads nothing; the input room's
// bridge and tests install their own.
class BaseInput {
public:
  virtual ~BaseInput() = default;
  virtual bool mousePresent() const { return false; }
  virtual Vector2 mousePosition() const { return Vector2(0.0f); }
  virtual Vector2 mouseScrollDelta() const { return Vector2(0.0f); }
  virtual bool GetMouseButton(int /*button*/) const { return false; }
  virtual bool GetMouseButtonDown(int /*button*/) const { return false; }
  virtual bool GetMouseButtonUp(int /*button*/) const { return false; }
  virtual bool touchSupported() const { return false; }
  virtual int touchCount() const { return 0; }
  virtual UiTouch GetTouch(int /*index*/) const { return {}; }
  virtual float GetAxisRaw(const std::string& /*axis*/) const { return 0.0f; }
  virtual bool GetButtonDown(const std::string& /*button*/) const { return false; }
};

// Input set by hand, one frame at a time: for tests, replays and bots.
class ScriptedUiInput : public BaseInput {
public:
  bool hasMouse = true;
  bool hasTouch = true;
  Vector2 mouse{0.0f};
  Vector2 scroll{0.0f};
  bool buttons[3] = {false, false, false};
  bool buttonsDown[3] = {false, false, false};
  bool buttonsUp[3] = {false, false, false};
  std::vector<UiTouch> touches;
  std::map<std::string, float> axes;
  std::map<std::string, bool> buttonsPressedThisFrame;

  // Helpers that set one frame's state; call EndFrame after each engine frame.
  void Touch(int finger, Vector2 position, UiTouch::Phase phase);
  void MouseDown(int button, Vector2 position);
  void MouseUp(int button, Vector2 position);
  void MouseMove(Vector2 position) { mouse = position; }
  // Moves touches on (Began -> Stationary, Ended/Canceled removed) and clears one-frame flags.
  void EndFrame();

  bool mousePresent() const override { return hasMouse; }
  Vector2 mousePosition() const override { return mouse; }
  Vector2 mouseScrollDelta() const override { return scroll; }
  bool GetMouseButton(int b) const override { return b >= 0 && b < 3 && buttons[b]; }
  bool GetMouseButtonDown(int b) const override { return b >= 0 && b < 3 && buttonsDown[b]; }
  bool GetMouseButtonUp(int b) const override { return b >= 0 && b < 3 && buttonsUp[b]; }
  bool touchSupported() const override { return hasTouch; }
  int touchCount() const override { return static_cast<int>(touches.size()); }
  UiTouch GetTouch(int i) const override { return touches.at(static_cast<std::size_t>(i)); }
  float GetAxisRaw(const std::string& axis) const override;
  bool GetButtonDown(const std::string& button) const override;
};

// The devices as the input room reports them (an empty input when that room is not built).
std::shared_ptr<BaseInput> DeviceUiInputSource();

class BaseRaycaster : public Component {
public:
  virtual void Raycast(const PointerEventData& data, std::vector<RaycastResult>& results) = 0;
  virtual int sortOrderPriority() const { return 0; }
  void OnEnable() override;
  void OnDisable() override;
  static const std::vector<BaseRaycaster*>& All();
};

// Hits the graphics of its canvas whose rectangle holds the pointer, topmost first.
class GraphicRaycaster final : public BaseRaycaster {
public:
  bool ignoreReversedGraphics = true;
  void Raycast(const PointerEventData& data, std::vector<RaycastResult>& results) override;
  int sortOrderPriority() const override;

private:
  std::vector<Graphic*> graphics_;  // kept across pointer reads so a raycast allocates nothing
};

class EventSystem final : public Component {
public:
  static EventSystem* current();

  Ref<GameObject> firstSelectedGameObject;
  bool sendNavigationEvents = true;
  int pixelDragThreshold = 5;

  GameObject* currentSelectedGameObject() const { return selected_.Get(); }
  bool alreadySelecting() const { return selecting_; }
  void SetSelectedGameObject(GameObject* selected, BaseEventData* data = nullptr);
  BaseInputModule* currentInputModule() const { return currentModule_.Get(); }
  // Every raycaster's hits, best first.
  void RaycastAll(const PointerEventData& data, std::vector<RaycastResult>& results);
  bool IsPointerOverGameObject(int pointerId = -1) const;
  void UpdateModules();

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

private:
  void ChangeEventModule(BaseInputModule* module);
  Ref<GameObject> selected_;
  Ref<BaseInputModule> currentModule_;
  bool selecting_ = false;
  // Kept across frames so polling the modules and raycasting allocate nothing once warm.
  std::vector<BaseInputModule*> modules_;
  std::vector<BaseRaycaster*> casters_;
};

class BaseInputModule : public Component {
public:
  // The device input; without an override, the real devices.
  void SetInput(std::shared_ptr<BaseInput> input) { inputOverride_ = std::move(input); }
  BaseInput& input() const;
  EventSystem* eventSystem() const { return GetComponent<EventSystem>(); }

  virtual void Process() = 0;
  virtual bool IsModuleSupported() const { return true; }
  virtual bool ShouldActivateModule() const { return enabled() && gameObject().activeInHierarchy(); }
  virtual void ActivateModule() {}
  virtual void DeactivateModule() {}
  virtual void UpdateModule() {}
  virtual bool IsPointerOverGameObject(int /*pointerId*/) const { return false; }

  static RaycastResult FindFirstRaycast(const std::vector<RaycastResult>& results);
  static MoveDirection DetermineMoveDirection(float x, float y, float deadZone = 0.6f);
  AxisEventData& GetAxisEventData(float x, float y, float deadZone);
  BaseEventData& GetBaseEventData();
  // Sends exit to what the pointer left and enter to what it reached, up to the common parent.
  void HandlePointerExitAndEnter(PointerEventData& data, GameObject* newEnterTarget);

protected:
  std::vector<RaycastResult> raycastResultCache_;

private:
  // HandlePointerExitAndEnter's lists of ancestors, kept from one pointer move to the next.
  std::vector<Ref<GameObject>> newChain_;
  std::vector<Ref<GameObject>> oldChain_;
  std::shared_ptr<BaseInput> inputOverride_;
  std::unique_ptr<AxisEventData> axisEventData_;
  std::unique_ptr<BaseEventData> baseEventData_;
};

class PointerInputModule : public BaseInputModule {
public:
  static constexpr int kMouseLeftId = -1;
  static constexpr int kMouseRightId = -2;
  static constexpr int kMouseMiddleId = -3;
  static constexpr float kDoubleClickTime = 0.3f;  // unscaled seconds between presses of one click run

  struct ButtonState {
    PointerEventData::InputButton button = PointerEventData::InputButton::Left;
    PointerEventData::FramePressState buttonState = PointerEventData::FramePressState::NotChanged;
    PointerEventData* buttonData = nullptr;
    bool PressedThisFrame() const {
      return buttonState == PointerEventData::FramePressState::Pressed ||
             buttonState == PointerEventData::FramePressState::PressedAndReleased;
    }
    bool ReleasedThisFrame() const {
      return buttonState == PointerEventData::FramePressState::Released ||
             buttonState == PointerEventData::FramePressState::PressedAndReleased;
    }
  };
  struct MouseState {
    ButtonState buttons[3];
    ButtonState& GetButtonState(PointerEventData::InputButton b) { return buttons[static_cast<int>(b)]; }
    bool AnyPressesThisFrame() const;
    bool AnyReleasesThisFrame() const;
  };

  // Default processing: touches, else the mouse; no navigation.
  void Process() override;
  bool IsPointerOverGameObject(int pointerId) const override;
  PointerEventData* GetLastPointerEventData(int id) const;
  std::size_t pointerCount() const { return pointerData_.size(); }

protected:
  // Returns true when the data was created by this call.
  bool GetPointerData(int id, PointerEventData*& data, bool create);
  void RemovePointerData(PointerEventData& data);
  // Touch to pointer data with the press and release flags of the frame (no blocking).
  PointerEventData& GetTouchPointerEventData(const UiTouch& touch, bool& pressed, bool& released);
  virtual MouseState& GetMousePointerEventData(int id);
  // Mouse state with the press flags as the devices report them.
  MouseState& ReadMouseState();
  void CopyFromTo(const PointerEventData& from, PointerEventData& to);
  static PointerEventData::FramePressState StateForMouseButton(const BaseInput& input, int button);

  virtual void ProcessMove(PointerEventData& data);
  virtual void ProcessDrag(PointerEventData& data);
  static bool ShouldStartDrag(Vector2 pressPos, Vector2 currentPos, float threshold, bool useDragThreshold);
  void DeselectIfSelectionChanged(GameObject* currentOverGo, BaseEventData& data);
  void ClearSelection();

  // Press and release handling of one pointer (touch when isTouch, else a mouse button).
  void ProcessPress(PointerEventData& data, bool pressed, bool released, bool isTouch);
  // The whole mouse (left, right, middle, scroll) from an already read state.
  void ProcessMouseState(MouseState& state);
  void ProcessTouchEvents();

  // The pointer of the last press or release, for modules that end drags on focus loss.
  PointerEventData* inputPointerEvent_ = nullptr;

private:
  std::map<int, std::unique_ptr<PointerEventData>> pointerData_;
  // Entries of pointers that went away (a finger lifted), kept whole for the next new pointer:
  // every tap on a touch screen brings a new id.
  std::vector<std::map<int, std::unique_ptr<PointerEventData>>::node_type> sparePointers_;
  MouseState mouseState_;
};

}  // namespace platform
