/*
 * Turns mouse and touch input into interface events on game objects. On each update the most
 * recently enabled event system chooses an input module, which reads a BaseInput, casts every
 * pointer through the enabled raycasters and takes the best sorted hit as the object under it.
 * Press, hover and drag steps then compare that hit with the state kept for the pointer since
 * earlier frames and call the matching handlers. Working lists are moved out of their members
 * while in use, so a handler that re-enters does not disturb them and their storage is reused.
 */
#include "platform/ui/event_system.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// Ordered by enabling; the last entry is the current system, and disabling it hands the role back
// to the one before.
std::vector<EventSystem*>& Systems() {
  static std::vector<EventSystem*> list;
  return list;
}
std::vector<BaseRaycaster*>& Raycasters() {
  static std::vector<BaseRaycaster*> list;
  return list;
}
}  // namespace

GameObject* BaseEventData::selectedObject() const {
  return eventSystem != nullptr ? eventSystem->currentSelectedGameObject() : nullptr;
}

// Moves a known finger or adds a new one. The delta is taken from the stored position, so going
// from (10, 10) to (15, 10) gives (5, 0); a new finger starts with a zero delta.
void ScriptedUiInput::Touch(int finger, Vector2 position, UiTouch::Phase phase) {
  for (UiTouch& t : touches) {
    if (t.fingerId == finger) {
      t.deltaPosition = position - t.position;
      t.position = position;
      t.phase = phase;
      return;
    }
  }
  touches.push_back(UiTouch{finger, position, Vector2(0.0f), phase, UiTouch::Type::Direct});
}

// The button indexes the arrays directly and must be 0 to 2. If MouseUp follows before EndFrame,
// both edge flags stay set and the frame reads as pressed and released.
void ScriptedUiInput::MouseDown(int button, Vector2 position) {
  mouse = position;
  buttons[button] = true;
  buttonsDown[button] = true;
}

void ScriptedUiInput::MouseUp(int button, Vector2 position) {
  mouse = position;
  buttons[button] = false;
  buttonsUp[button] = true;
}

// Call after the event system has processed the frame. Ended fingers stay until here so that their
// release is seen once, and the rest become Stationary so that a Began is not taken for a second
// press.
void ScriptedUiInput::EndFrame() {
  std::erase_if(touches, [](const UiTouch& t) {
    return t.phase == UiTouch::Phase::Ended || t.phase == UiTouch::Phase::Canceled;
  });
  for (UiTouch& t : touches) {
    t.phase = UiTouch::Phase::Stationary;
    t.deltaPosition = Vector2(0.0f);
  }
  for (int i = 0; i < 3; ++i) buttonsDown[i] = buttonsUp[i] = false;
  scroll = Vector2(0.0f);
  buttonsPressedThisFrame.clear();
}

float ScriptedUiInput::GetAxisRaw(const std::string& axis) const {
  auto it = axes.find(axis);
  return it != axes.end() ? it->second : 0.0f;
}

bool ScriptedUiInput::GetButtonDown(const std::string& button) const {
  auto it = buttonsPressedThisFrame.find(button);
  return it != buttonsPressedThisFrame.end() && it->second;
}

void BaseRaycaster::OnEnable() { Raycasters().push_back(this); }
void BaseRaycaster::OnDisable() { std::erase(Raycasters(), this); }
const std::vector<BaseRaycaster*>& BaseRaycaster::All() { return Raycasters(); }

int GraphicRaycaster::sortOrderPriority() const {
  const Canvas* c = GetComponent<Canvas>();
  return c != nullptr ? c->sortingOrder : 0;
}

// Appends hits to a list shared with the other raycasters, topmost graphic first. The layout is
// refreshed beforehand so that the point tests see the current boxes.
void GraphicRaycaster::Raycast(const PointerEventData& data, std::vector<RaycastResult>& results) {
  Canvas* canvas = GetComponent<Canvas>();
  if (canvas == nullptr) return;
  canvas->UpdateLayout();
  // Taken out while in use: a nested raycast (none today) would get a list of its own.
  std::vector<Graphic*> graphics = std::move(graphics_);
  canvas->GraphicsInOrder(graphics);
  // Drawing order is hierarchy order, so the last graphic hit is the topmost.
  for (int i = static_cast<int>(graphics.size()) - 1; i >= 0; --i) {
    Graphic* g = graphics[static_cast<std::size_t>(i)];
    if (!g->raycastTarget) continue;
    // The point test first: it is the cheaper one, and most graphics are not under the pointer.
    if (!g->Raycast(data.position)) continue;
    if (!CanvasGroup::AllowsRaycasts(g->gameObject())) continue;
    if (ignoreReversedGraphics) {
      // The graphic's +Z axis in world space: a half turn about Y makes its z -1, so the graphic
      // shows its back and is skipped. Edge-on, at 0, it still counts.
      const Vector3 normal = g->transform().TransformDirection(Vector3(0.0f, 0.0f, 1.0f));
      if (normal.z < 0.0f) continue;
    }
    RaycastResult r;
    r.gameObject = &g->gameObject();
    r.module = this;
    // Depth is the place in this canvas's drawing order, whereas index below is the place in the
    // shared list and serves as the last tie-break.
    r.depth = i;
    r.sortingOrder = canvas->sortingOrder;
    r.screenPosition = data.position;
    r.index = static_cast<int>(results.size());
    results.push_back(r);
  }
  graphics_ = std::move(graphics);
}

EventSystem* EventSystem::current() { return Systems().empty() ? nullptr : Systems().back(); }

void EventSystem::OnEnable() { Systems().push_back(this); }

// The module is shut down before the system leaves the list, then forgotten, so a later enable
// chooses a module afresh.
void EventSystem::OnDisable() {
  if (BaseInputModule* m = currentModule_.Get()) m->DeactivateModule();
  currentModule_.Reset();
  std::erase(Systems(), this);
}

// The old object is told first, while it is still stored as the selection, and the new one after
// it has been stored. Handlers that try to change the selection from inside either call are
// refused with an error, which prevents endless recursion.
void EventSystem::SetSelectedGameObject(GameObject* selected, BaseEventData* data) {
  if (selecting_) {
    Logger::Log(LogType::Error, "UI", "Attempting to select an object while already selecting one");
    return;
  }
  // Selecting the same object again sends no events.
  if (selected == selected_.Get()) return;
  BaseEventData local(this);
  BaseEventData& event = data != nullptr ? *data : local;
  selecting_ = true;
  ExecuteEvents::Execute<IDeselectHandler>(selected_.Get(), [&](IDeselectHandler& h) { h.OnDeselect(event); });
  selected_ = selected;
  ExecuteEvents::Execute<ISelectHandler>(selected, [&](ISelectHandler& h) { h.OnSelect(event); });
  selecting_ = false;
}

void EventSystem::RaycastAll(const PointerEventData& data, std::vector<RaycastResult>& results) {
  results.clear();
  // A copy, since a raycaster may be enabled or disabled while the others cast; kept across
  // calls (and taken out while in use) so that a warm raycast allocates nothing.
  std::vector<BaseRaycaster*> casters = std::move(casters_);
  casters.assign(BaseRaycaster::All().begin(), BaseRaycaster::All().end());
  for (BaseRaycaster* caster : casters) {
    if (caster->isActiveAndEnabled()) caster->Raycast(data, results);
  }
  casters_ = std::move(casters);
  // True when a should come before b. Depth is compared within one raycaster only, since each
  // counts its own. A hit on a canvas of sorting order 5 therefore beats one on a canvas of order
  // 0, however deep either lies.
  const auto better = [](const RaycastResult& a, const RaycastResult& b) {
    if (a.module != b.module && a.module != nullptr && b.module != nullptr &&
        a.module->sortOrderPriority() != b.module->sortOrderPriority()) {
      return a.module->sortOrderPriority() > b.module->sortOrderPriority();
    }
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
    if (a.depth != b.depth && a.module == b.module) return a.depth > b.depth;
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.index < b.index;
  };
  // A stable insertion sort: a pointer hits a handful of graphics, and a library stable sort
  // takes a scratch buffer from the heap on every call.
  for (std::size_t i = 1; i < results.size(); ++i) {
    RaycastResult moving = results[i];
    std::size_t j = i;
    // Depths 2, 7, 4 from one raycaster become 7, 2, 4 and then 7, 4, 2. A hit passes only those
    // it strictly beats, so equal ones keep their order.
    for (; j > 0 && better(moving, results[j - 1]); --j) results[j] = results[j - 1];
    results[j] = moving;
  }
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
  const BaseInputModule* m = currentModule_.Get();
  return m != nullptr && m->IsPointerOverGameObject(pointerId);
}

void EventSystem::UpdateModules() {}

// The old module is deactivated before the new one is activated, and the member changes last, so
// during both calls it still names the old module. Null leaves the system without a module.
void EventSystem::ChangeEventModule(BaseInputModule* module) {
  if (currentModule_.Get() == module) return;
  if (BaseInputModule* old = currentModule_.Get()) old->DeactivateModule();
  if (module != nullptr) module->ActivateModule();
  currentModule_ = module;
}

// Runs only for the current system, so two enabled systems do not both handle the same input.
void EventSystem::Update() {
  if (current() != this) return;
  std::vector<BaseInputModule*> modules = std::move(modules_);
  modules.clear();
  gameObject().GetComponents(modules);
  // Every active module is updated, not just the chosen one, before any is asked whether it wants
  // to take over.
  for (BaseInputModule* m : modules) {
    if (m->isActiveAndEnabled()) m->UpdateModule();
  }
  // The first module in component order that wants control gets it, even from one already running;
  // the search ends there, so order on the object acts as priority.
  for (BaseInputModule* m : modules) {
    if (!m->isActiveAndEnabled()) continue;
    if (m->IsModuleSupported() && m->ShouldActivateModule()) {
      if (currentModule_.Get() != m) ChangeEventModule(m);
      break;
    }
  }
  // With no module in charge and none asking, the first supported one is taken, so there is
  // something to process input.
  if (!currentModule_) {
    for (BaseInputModule* m : modules) {
      if (m->isActiveAndEnabled() && m->IsModuleSupported()) {
        ChangeEventModule(m);
        break;
      }
    }
  }
  // A module that just took over processes at once, so the press that woke it is not lost.
  modules_ = std::move(modules);
  if (BaseInputModule* m = currentModule_.Get(); m != nullptr && m->isActiveAndEnabled()) m->Process();
}

// An override set on this module wins; otherwise all modules share one device source, fetched
// once.
BaseInput& BaseInputModule::input() const {
  if (inputOverride_) return *inputOverride_;
  static const std::shared_ptr<BaseInput> device = DeviceUiInputSource();
  return *device;
}

// The results are already sorted, so the first one whose object still exists is the topmost. With
// none, a default result is returned.
RaycastResult BaseInputModule::FindFirstRaycast(const std::vector<RaycastResult>& results) {
  for (const RaycastResult& r : results) {
    if (r.gameObject) return r;
  }
  return {};
}

// The larger axis decides and a tie goes to the vertical. With a dead zone of 0.6, (0.3, 0.2)
// gives None as 0.13 is below 0.36, (0.8, -0.5) gives Right and (0.5, 0.5) gives Up.
MoveDirection BaseInputModule::DetermineMoveDirection(float x, float y, float deadZone) {
  if (x * x + y * y < deadZone * deadZone) return MoveDirection::None;
  if (std::fabs(x) > std::fabs(y)) return x > 0.0f ? MoveDirection::Right : MoveDirection::Left;
  return y > 0.0f ? MoveDirection::Up : MoveDirection::Down;
}

// One event object is refilled on each call, so the reference holds these values only until the
// next call.
AxisEventData& BaseInputModule::GetAxisEventData(float x, float y, float deadZone) {
  if (!axisEventData_) axisEventData_ = std::make_unique<AxisEventData>(eventSystem());
  axisEventData_->eventSystem = eventSystem();
  axisEventData_->Reset();
  axisEventData_->moveVector = Vector2(x, y);
  axisEventData_->moveDir = DetermineMoveDirection(x, y, deadZone);
  return *axisEventData_;
}

BaseEventData& BaseInputModule::GetBaseEventData() {
  if (!baseEventData_) baseEventData_ = std::make_unique<BaseEventData>(eventSystem());
  baseEventData_->eventSystem = eventSystem();
  baseEventData_->Reset();
  return *baseEventData_;
}

namespace {
// The object and its ancestors, nearest first, into `out`.
void Chain(GameObject* go, std::vector<Ref<GameObject>>& out) {
  out.clear();
  for (Transform* t = go != nullptr ? &go->transform() : nullptr; t != nullptr; t = t->parent()) {
    out.emplace_back(&t->gameObject());
  }
}
}  // namespace

// Sends hover events for the difference between the old and new target. Going from an icon in
// button A to button B on the same panel, the icon and A exit, B enters, and the panel, their
// common ancestor, hears nothing.
void BaseInputModule::HandlePointerExitAndEnter(PointerEventData& data, GameObject* newEnterTarget) {
  // When the pointer leaves everything, or has no current target, whatever is still listed as
  // hovered exits first, so no object is left hovered without an exit.
  if (newEnterTarget == nullptr || !data.pointerEnter) {
    for (const Ref<GameObject>& h : data.hovered) {
      ExecuteEvents::Execute<IPointerExitHandler>(h.Get(), [&](IPointerExitHandler& x) { x.OnPointerExit(data); });
    }
    data.hovered.clear();
    if (newEnterTarget == nullptr) {
      data.pointerEnter.Reset();
      return;
    }
  }
  if (data.pointerEnter.Get() == newEnterTarget && newEnterTarget != nullptr) return;

  // The lowest common ancestor keeps its hover; everything below it on the old side exits.
  GameObject* common = nullptr;
  // The ancestor lists are the module's own: a handler that moves another pointer in the middle
  // of this one would find them in use, so they are taken for the call and given back after.
  std::vector<Ref<GameObject>> newChain;
  std::vector<Ref<GameObject>> oldChain;
  newChain.swap(newChain_);
  oldChain.swap(oldChain_);
  Chain(newEnterTarget, newChain);
  if (GameObject* old = data.pointerEnter.Get()) {
    Chain(old, oldChain);
    for (const Ref<GameObject>& o : oldChain) {
      if (std::find(newChain.begin(), newChain.end(), o) != newChain.end()) {
        common = o.Get();
        break;
      }
    }
    // Exits run from the innermost object outwards, while pointerEnter still names the old target;
    // it changes before the enter handlers run. With no shared ancestor, common stays null.
    for (const Ref<GameObject>& o : oldChain) {
      if (o.Get() == common) break;
      ExecuteEvents::Execute<IPointerExitHandler>(o.Get(), [&](IPointerExitHandler& x) { x.OnPointerExit(data); });
      std::erase(data.hovered, o);
    }
  }
  data.pointerEnter = newEnterTarget;
  // Cleared before being swapped back, so the module keeps the buffers but no references to the
  // objects.
  const auto giveBack = [&] {
    newChain.clear();
    oldChain.clear();
    newChain_.swap(newChain);
    oldChain_.swap(oldChain);
  };
  for (const Ref<GameObject>& n : newChain) {
    if (n.Get() == common) break;
    ExecuteEvents::Execute<IPointerEnterHandler>(n.Get(), [&](IPointerEnterHandler& x) { x.OnPointerEnter(data); });
    data.hovered.push_back(n);
  }
  giveBack();
}

bool PointerInputModule::MouseState::AnyPressesThisFrame() const {
  for (const ButtonState& b : buttons) {
    if (b.PressedThisFrame()) return true;
  }
  return false;
}
bool PointerInputModule::MouseState::AnyReleasesThisFrame() const {
  for (const ButtonState& b : buttons) {
    if (b.ReleasedThisFrame()) return true;
  }
  return false;
}

// Returns true only when the entry was added by this call, including one rebuilt from a spare;
// callers use that to recognise a pointer's first frame. An unknown id without create yields null
// and false.
bool PointerInputModule::GetPointerData(int id, PointerEventData*& data, bool create) {
  auto it = pointerData_.find(id);
  if (it != pointerData_.end()) {
    data = it->second.get();
    return false;
  }
  if (!create) {
    data = nullptr;
    return false;
  }
  if (!sparePointers_.empty()) {
    // A spare is a whole map node taken out earlier, so putting it back needs neither a new node
    // nor a new event object. Its key can be changed only while it is outside the map.
    auto node = std::move(sparePointers_.back());
    sparePointers_.pop_back();
    PointerEventData& reused = *node.mapped();
    // As new, but with the hover list's buffer kept.
    std::vector<Ref<GameObject>> hovered;
    hovered.swap(reused.hovered);
    hovered.clear();
    reused = PointerEventData(eventSystem());
    reused.hovered.swap(hovered);
    reused.pointerId = id;
    node.key() = id;
    data = &reused;
    pointerData_.insert(std::move(node));
    return true;
  }
  auto fresh = std::make_unique<PointerEventData>(eventSystem());
  fresh->pointerId = id;
  data = fresh.get();
  pointerData_[id] = std::move(fresh);
  return true;
}

// The data must not be used after this call: it either waits as a spare to be overwritten or, with
// 16 already kept, is destroyed when the node goes out of scope. The last input event is dropped
// first if it pointed here.
void PointerInputModule::RemovePointerData(PointerEventData& data) {
  if (inputPointerEvent_ == &data) inputPointerEvent_ = nullptr;
  constexpr std::size_t kMaxSparePointers = 16;
  auto node = pointerData_.extract(data.pointerId);
  if (!node.empty() && sparePointers_.size() < kMaxSparePointers) sparePointers_.push_back(std::move(node));
}

PointerEventData* PointerInputModule::GetLastPointerEventData(int id) const {
  auto it = pointerData_.find(id);
  return it != pointerData_.end() ? it->second.get() : nullptr;
}

// False for a pointer that is not tracked, such as a finger already lifted.
bool PointerInputModule::IsPointerOverGameObject(int pointerId) const {
  const PointerEventData* data = GetLastPointerEventData(pointerId);
  return data != nullptr && data->pointerEnter;
}

PointerEventData& PointerInputModule::GetTouchPointerEventData(const UiTouch& touch, bool& pressed, bool& released) {
  PointerEventData* data = nullptr;
  const bool created = GetPointerData(touch.fingerId, data, true);
  data->Reset();
  // A finger not tracked before counts as pressed whatever its phase, so a touch whose Began was
  // missed still gets a press.
  pressed = created || touch.phase == UiTouch::Phase::Began;
  released = touch.phase == UiTouch::Phase::Canceled || touch.phase == UiTouch::Phase::Ended;
  if (created) data->position = touch.position;
  // Measured against the position stored last frame, so it has to come before that is overwritten:
  // from (100, 50) to (104, 50) gives (4, 0).
  data->delta = pressed ? Vector2(0.0f) : touch.position - data->position;
  data->position = touch.position;
  data->button = PointerEventData::InputButton::Left;
  if (touch.phase == UiTouch::Phase::Canceled) {
    // No object under a cancelled touch means its release finds nothing to click or drop on.
    data->pointerCurrentRaycast.Clear();
  } else {
    eventSystem()->RaycastAll(*data, raycastResultCache_);
    data->pointerCurrentRaycast = FindFirstRaycast(raycastResultCache_);
    // Emptied but not freed, so the next cast reuses the storage.
    raycastResultCache_.clear();
  }
  return *data;
}

// Copies what the buttons share, which is where the mouse is and what lies under it. Press, click
// and drag state are left alone, as each button keeps its own.
void PointerInputModule::CopyFromTo(const PointerEventData& from, PointerEventData& to) {
  to.position = from.position;
  to.delta = from.delta;
  to.scrollDelta = from.scrollDelta;
  to.pointerCurrentRaycast = from.pointerCurrentRaycast;
  to.pointerEnter = from.pointerEnter;
}

PointerEventData::FramePressState PointerInputModule::StateForMouseButton(const BaseInput& in, int button) {
  const bool down = in.GetMouseButtonDown(button);
  const bool up = in.GetMouseButtonUp(button);
  // Both edges can fall in one frame on a quick click; reporting only one would lose the press or
  // the release.
  if (down && up) return PointerEventData::FramePressState::PressedAndReleased;
  if (down) return PointerEventData::FramePressState::Pressed;
  if (up) return PointerEventData::FramePressState::Released;
  return PointerEventData::FramePressState::NotChanged;
}

// One cast serves all three buttons: the left pointer is filled first and then copied to the
// others. Each button has its own pointer data, so a right drag does not disturb a left press.
PointerInputModule::MouseState& PointerInputModule::ReadMouseState() {
  PointerEventData* left = nullptr;
  const bool created = GetPointerData(kMouseLeftId, left, true);
  left->Reset();
  const Vector2 pos = input().mousePosition();
  // On the first read the stored position is set to the mouse, so the delta is zero rather than a
  // jump from the origin.
  if (created) left->position = pos;
  left->delta = pos - left->position;
  left->position = pos;
  left->scrollDelta = input().mouseScrollDelta();
  left->button = PointerEventData::InputButton::Left;
  eventSystem()->RaycastAll(*left, raycastResultCache_);
  left->pointerCurrentRaycast = FindFirstRaycast(raycastResultCache_);
  raycastResultCache_.clear();

  PointerEventData* right = nullptr;
  GetPointerData(kMouseRightId, right, true);
  right->Reset();
  CopyFromTo(*left, *right);
  right->button = PointerEventData::InputButton::Right;
  PointerEventData* middle = nullptr;
  GetPointerData(kMouseMiddleId, middle, true);
  middle->Reset();
  CopyFromTo(*left, *middle);
  middle->button = PointerEventData::InputButton::Middle;

  // The left button has to be entry 0, because ProcessMouseState reads scrolling from there.
  mouseState_.buttons[0] = {PointerEventData::InputButton::Left, StateForMouseButton(input(), 0), left};
  mouseState_.buttons[1] = {PointerEventData::InputButton::Right, StateForMouseButton(input(), 1), right};
  mouseState_.buttons[2] = {PointerEventData::InputButton::Middle, StateForMouseButton(input(), 2), middle};
  return mouseState_;
}

PointerInputModule::MouseState& PointerInputModule::GetMousePointerEventData(int /*id*/) { return ReadMouseState(); }

// With nothing under the pointer the target is null, which makes all hovered objects exit.
void PointerInputModule::ProcessMove(PointerEventData& data) {
  HandlePointerExitAndEnter(data, data.pointerCurrentRaycast.gameObject.Get());
}

bool PointerInputModule::ShouldStartDrag(Vector2 pressPos, Vector2 currentPos, float threshold, bool useDragThreshold) {
  if (!useDragThreshold) return true;
  const Vector2 d = pressPos - currentPos;
  // Compares squares to avoid a root. With a threshold of 10, a move of (6, 8) gives 100 against
  // 100 and starts the drag, while (6, 7) gives 85 and does not.
  return glm::dot(d, d) >= threshold * threshold;
}

// Needs a drag target found at press time. The begin event goes out once, with dragging still
// false, and the first drag event follows in the same call.
void PointerInputModule::ProcessDrag(PointerEventData& data) {
  if (!data.IsPointerMoving() || !data.pointerDrag) return;
  EventSystem* es = eventSystem();
  if (!data.dragging && ShouldStartDrag(data.pressPosition, data.position, static_cast<float>(es->pixelDragThreshold),
                                        data.useDragThreshold)) {
    ExecuteEvents::Execute<IBeginDragHandler>(data.pointerDrag.Get(),
                                              [&](IBeginDragHandler& h) { h.OnBeginDrag(data); });
    data.dragging = true;
  }
  if (data.dragging) {
    // A drag cancels the pending click of a different press target.
    if (data.pointerPress != data.pointerDrag) {
      // Pressing a button inside a scrolling list and pulling makes the list the drag target: the
      // button gets its pointer up here, and the later release does not click it.
      ExecuteEvents::Execute<IPointerUpHandler>(data.pointerPress.Get(),
                                                [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
      data.eligibleForClick = false;
      data.SetPointerPress(nullptr);
      data.rawPointerPress.Reset();
    }
    ExecuteEvents::Execute<IDragHandler>(data.pointerDrag.Get(), [&](IDragHandler& h) { h.OnDrag(data); });
  }
}

// Clears the selection unless the press lands on the selected object or on a child of it that has
// no select handler of its own. Choosing a new selection is left to the press handlers, which run
// afterwards.
void PointerInputModule::DeselectIfSelectionChanged(GameObject* currentOverGo, BaseEventData& data) {
  GameObject* selectHandler = ExecuteEvents::GetEventHandler<ISelectHandler>(currentOverGo);
  EventSystem* es = eventSystem();
  if (es != nullptr && selectHandler != es->currentSelectedGameObject()) es->SetSelectedGameObject(nullptr, &data);
}

// Exits are sent while the pointers still exist; afterwards the map is emptied, and the last input
// event is reset because it may point into it.
void PointerInputModule::ClearSelection() {
  BaseEventData& data = GetBaseEventData();
  for (auto& [id, pointer] : pointerData_) HandlePointerExitAndEnter(*pointer, nullptr);
  pointerData_.clear();
  inputPointerEvent_ = nullptr;
  if (EventSystem* es = eventSystem()) es->SetSelectedGameObject(nullptr, &data);
}

// Press and release can both be set in one frame, and the press is handled first so that the
// release finds its target. With neither set, nothing happens.
void PointerInputModule::ProcessPress(PointerEventData& data, bool pressed, bool released, bool isTouch) {
  GameObject* currentOverGo = data.pointerCurrentRaycast.gameObject.Get();
  if (pressed) {
    data.eligibleForClick = true;
    data.delta = Vector2(0.0f);
    data.dragging = false;
    data.useDragThreshold = true;
    data.pressPosition = data.position;
    data.pointerPressRaycast = data.pointerCurrentRaycast;
    DeselectIfSelectionChanged(currentOverGo, data);
    // A finger has no hover before it lands, so its enter events are sent here, ahead of the
    // pointer down. The mouse gets them from ProcessMove.
    if (isTouch && data.pointerEnter.Get() != currentOverGo) {
      HandlePointerExitAndEnter(data, currentOverGo);
      data.pointerEnter = currentOverGo;
    }
    GameObject* newPressed = ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(
        currentOverGo, [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
    // An object that handles clicks but not pointer down still becomes the press target; otherwise
    // the release would have nothing to compare with.
    if (newPressed == nullptr) newPressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(currentOverGo);
    const float now = Time::UnscaledTime();
    if (newPressed != nullptr && newPressed == data.lastPress.Get()) {
      // Timed from press to press, in unscaled time so that slowing or pausing the game does not
      // stretch it. Quick presses on one target count 1, 2, 3; a late press or another target
      // starts again at 1.
      if (now - data.clickTime < kDoubleClickTime) {
        ++data.clickCount;
      } else {
        data.clickCount = 1;
      }
    } else {
      data.clickCount = 1;
    }
    data.clickTime = now;
    data.SetPointerPress(newPressed);
    data.rawPointerPress = currentOverGo;
    data.pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(currentOverGo);
    if (data.pointerDrag) {
      // Sent before any movement, and after useDragThreshold was set to true above, so a handler
      // can switch the threshold off for this press.
      ExecuteEvents::Execute<IInitializePotentialDragHandler>(
          data.pointerDrag.Get(), [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(data); });
    }
    inputPointerEvent_ = &data;
  }
  if (released) {
    // Goes to the object that was pressed, even when the pointer has since moved off it.
    ExecuteEvents::Execute<IPointerUpHandler>(data.pointerPress.Get(),
                                              [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
    // A click needs the press target to be the click handler under the pointer now: pressing a
    // button and releasing beside it gives a pointer up but no click.
    GameObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(currentOverGo);
    if (data.pointerPress && data.pointerPress.Get() == clickHandler && data.eligibleForClick) {
      ExecuteEvents::Execute<IPointerClickHandler>(data.pointerPress.Get(),
                                                   [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
    } else if (data.pointerDrag && data.dragging) {
      // Reached only when no click was sent. The drop comes before the end of the drag, so the
      // receiver still sees the dragged object and the dragging flag in the data.
      ExecuteEvents::ExecuteHierarchy<IDropHandler>(currentOverGo, [&](IDropHandler& h) { h.OnDrop(data); });
    }
    data.eligibleForClick = false;
    data.SetPointerPress(nullptr);  // remembers it as the last press, for click counting
    data.rawPointerPress.Reset();
    if (data.pointerDrag && data.dragging) {
      // Dragging and pointerDrag are reset only after this call, so the handler can still read
      // them.
      ExecuteEvents::Execute<IEndDragHandler>(data.pointerDrag.Get(), [&](IEndDragHandler& h) { h.OnEndDrag(data); });
    }
    data.dragging = false;
    data.pointerDrag.Reset();
    if (isTouch) {
      ExecuteEvents::ExecuteHierarchy<IPointerExitHandler>(data.pointerEnter.Get(),
                                                           [&](IPointerExitHandler& h) { h.OnPointerExit(data); });
      data.pointerEnter.Reset();
      data.hovered.clear();
    } else if (currentOverGo != data.pointerEnter.Get()) {
      // Leaving everything first and then entering the new target makes shared ancestors exit and
      // enter again as well, unlike a plain move.
      HandlePointerExitAndEnter(data, nullptr);
      HandlePointerExitAndEnter(data, currentOverGo);
    }
    inputPointerEvent_ = &data;
  }
}

// Handles each direct touch completely before the next one. Indirect touches are skipped and get
// no pointer data.
void PointerInputModule::ProcessTouchEvents() {
  BaseInput& in = input();
  for (int i = 0; i < in.touchCount(); ++i) {
    const UiTouch touch = in.GetTouch(i);
    if (touch.type == UiTouch::Type::Indirect) continue;
    bool pressed = false, released = false;
    PointerEventData& data = GetTouchPointerEventData(touch, pressed, released);
    ProcessPress(data, pressed, released, true);
    if (released) {
      // A lifted finger's data is given up here, so move and drag run only for fingers still down.
      RemovePointerData(data);
    } else {
      ProcessMove(data);
      ProcessDrag(data);
    }
  }
}

// For each button the press comes first, so a drag can start from a target found this frame. Hover
// follows the left pointer alone, which keeps enter and exit from being sent three times.
void PointerInputModule::ProcessMouseState(MouseState& state) {
  for (ButtonState& b : state.buttons) {
    PointerEventData& data = *b.buttonData;
    ProcessPress(data, b.PressedThisFrame(), b.ReleasedThisFrame(), false);
    if (b.button == PointerEventData::InputButton::Left) ProcessMove(data);
    ProcessDrag(data);
  }
  PointerEventData& left = *state.buttons[0].buttonData;
  // The squared length is above zero for scrolling along either axis and in either direction. The
  // event goes to the nearest handler at or above the object under the mouse.
  if (!Mathf::Approximately(glm::dot(left.scrollDelta, left.scrollDelta), 0.0f)) {
    GameObject* scrollHandler =
        ExecuteEvents::GetEventHandler<IScrollHandler>(left.pointerCurrentRaycast.gameObject.Get());
    ExecuteEvents::ExecuteHierarchy<IScrollHandler>(scrollHandler, [&](IScrollHandler& h) { h.OnScroll(left); });
  }
}

void PointerInputModule::Process() {
  if (eventSystem() == nullptr) return;
  // Counted before the touches are processed. Any touch in the frame turns the mouse off, so a
  // finger that the device also reports as a mouse is not handled twice.
  const int touches = input().touchCount();
  ProcessTouchEvents();
  if (touches == 0 && input().mousePresent()) ProcessMouseState(GetMousePointerEventData(0));
}

}  // namespace platform
