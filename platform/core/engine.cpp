/*
 * Drives scene objects through frames and owns the lists that decide which components get called.
 * Enabling a component queues it for Start; only after that does it join the update lists its
 * callback bits name, and disabling takes it out again. Callbacks may enable, disable or destroy
 * things mid-loop, so removal leaves null slots, destroys wait in a queue keyed by handle, and
 * CompactLists and FlushDestroys tidy up once the loops are done. Time::State is shared by all of
 * this: Frame advances it first, and fixed steps, delayed destroys and run limits read it.
 */
#include "platform/core/engine.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/core/application.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/time.h"

namespace platform {

namespace {
double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
enum ListIndex { kUpdateList = 0, kLateList = 1, kFixedList = 2 };
// Indexed by ListIndex, so the order here must match both that enum and lists_.
constexpr std::uint8_t kListBits[3] = {Component::kUpdate, Component::kLateUpdate, Component::kFixedUpdate};
}  // namespace

Engine& Engine::Instance() {
  static Engine* engine = new Engine();  // lives for the process; objects may outlive static teardown
  return *engine;
}

Engine::Engine() {
  for (auto& list : lists_) list.reserve(1024);
  pendingStart_.reserve(256);
  pendingDestroys_.reserve(256);
  realStart_ = SteadySeconds();
}

void Engine::Reset() {
  // Objects go first, while routines and lists still work, because their OnDisable and OnDestroy
  // run here. Whatever those callbacks queue is dropped by the clears that follow. Registered
  // systems, event listeners and the choice of clock are kept.
  for (GameObject* root : scene_.GetRootGameObjects()) DestroyGameObjectNow(*root);
  routines_.Clear();
  for (auto& list : lists_) list.clear();
  for (bool& dirty : listsDirty_) dirty = false;
  pendingStart_.clear();
  pendingDestroys_.clear();
  held_.clear();
  constructionDepth_ = 0;
  pendingScene_.clear();
  autoSimulation_ = true;
  scene_.name_ = "Untitled";
  Time::Mutable() = Time::State{};
  manualNow_ = 0.0;
  realStart_ = SteadySeconds();
  lastClock_ = 0.0;
  Application::ClearQuitRequest();
}

void Engine::UseManualClock(float frameSeconds) {
  manualClock_ = true;
  // A zero or negative step falls back to 1/60 s, so manual time moves forward.
  manualStep_ = frameSeconds > 0.0f ? frameSeconds : 1.0f / 60.0f;
}

void Engine::UseRealClock() {
  manualClock_ = false;
  // Moves the start point so the real clock carries on from the current realtime. With realtime at
  // 5 s and the steady clock at 100 s, the start becomes 95 and ReadClock gives 5, so the next
  // delta holds no jump.
  realStart_ = SteadySeconds() - Time::Mutable().realtime;
  lastClock_ = Time::Mutable().realtime;
}

double Engine::ReadClock() { return manualClock_ ? manualNow_ : SteadySeconds() - realStart_; }

void Engine::Frame() {
  if (manualClock_) {
    Frame(manualStep_);
    return;
  }
  const double now = ReadClock();
  const float delta = static_cast<float>(std::max(0.0, now - lastClock_));
  lastClock_ = now;
  Frame(delta);
}

void Engine::RunFrames(int count) {
  for (int i = 0; i < count; ++i) Frame();
}

void Engine::Frame(float unscaledDelta) {
  Time::State& t = Time::Mutable();
  // Must come before ReadClock, so that realtime already includes this frame.
  if (manualClock_) manualNow_ += unscaledDelta;
  t.realtime = ReadClock();
  // The cap also bounds how many fixed steps one long frame can trigger. realtime is not capped,
  // so it can run ahead of unscaledTime after a stall.
  const float clamped = std::min(std::max(0.0f, unscaledDelta), t.maximumDeltaTime);
  t.unscaledDeltaTime = clamped;
  // With a time scale of 0, time stands still and no fixed step falls due, yet Update still runs
  // with a delta of 0.
  t.deltaTime = clamped * t.timeScale;
  t.unscaledTime += clamped;
  t.time += t.deltaTime;
  ++t.frameCount;

  for (EngineSystem* system : systems_) system->OnFrameStart();

  // Fixed steps catch scaled time up in whole steps of the fixed length.
  while (t.fixedTime + t.fixedDeltaTime <= t.time + 1e-5) {
    // With 0.02 s steps, 1/60 s frames and a scale of 1 from zero, frame 1 (0.0167) runs no step,
    // frame 2 (0.0333) runs one and frame 3 (0.05) runs one. The small tolerance in the loop test
    // keeps rounding from pushing a step that is just due into the next frame.
    t.fixedTime += t.fixedDeltaTime;
    t.inFixedStep = true;
    for (EngineSystem* system : systems_) system->OnFixedStep(t.fixedDeltaTime);
    RunList(kFixedList);
    t.inFixedStep = false;
  }

  // Coming after the fixed steps, this gives a new component its first Update in the same frame as
  // Start, but its first FixedUpdate in a later frame at the earliest.
  RunStarts();
  RunList(kUpdateList);
  routines_.Tick();
  RunList(kLateList);
  FlushDestroys();
  CompactLists();
  if (!pendingScene_.empty()) {
    // The name is taken out before loading, so a scene requested during the load is not wiped here
    // and waits for the next frame.
    const std::string name = std::move(pendingScene_);
    pendingScene_.clear();
    LoadSceneNow(name);
  }
  for (EngineSystem* system : systems_) system->OnRender();
}

std::int64_t Engine::Run(const RunLimits& limits) {
  std::int64_t frames = 0;
  // Limits count from this call, not from the engine's start. They are tested before each frame,
  // so a limit of 0 runs none.
  const double startTime = Time::Mutable().unscaledTime;
  while (!Application::IsQuitRequested()) {
    if (limits.frames >= 0 && frames >= limits.frames) break;
    if (limits.seconds >= 0.0 && Time::Mutable().unscaledTime - startTime >= limits.seconds - 1e-9) break;
    const double frameStart = SteadySeconds();
    Frame();
    ++frames;
    const int target = Application::TargetFrameRate();
    if (!manualClock_ && target > 0) {
      // At a target of 60 the budget is about 16.7 ms; a frame that took 5 ms sleeps for roughly
      // 11.7 ms. The manual clock does not sleep.
      const double budget = 1.0 / target;
      const double spent = SteadySeconds() - frameStart;
      if (spent < budget) std::this_thread::sleep_for(std::chrono::duration<double>(budget - spent));
    }
  }
  return frames;
}

void Engine::AddSystem(EngineSystem& system) {
  // Adding a system twice has no effect. The stable sort keeps systems of equal Order in the order
  // they were added. Frame walks systems_ directly, so change the set between frames and not from
  // a system's hook.
  if (std::find(systems_.begin(), systems_.end(), &system) != systems_.end()) return;
  systems_.push_back(&system);
  std::stable_sort(systems_.begin(), systems_.end(),
                   [](const EngineSystem* a, const EngineSystem* b) { return a->Order() < b->Order(); });
}

void Engine::RemoveSystem(EngineSystem& system) { std::erase(systems_, &system); }

void Engine::OnComponentEnabled(Component& component) {
  if (!component.started_) {
    // The flag keeps a component that is switched off and on again before its Start from being
    // queued twice.
    if (!component.startQueued_) {
      component.startQueued_ = true;
      pendingStart_.push_back(&component);
    }
    return;
  }
  AddToLists(component);
}

void Engine::OnComponentDisabled(Component& component) { RemoveFromLists(component); }

void Engine::AddToLists(Component& component) {
  for (int i = 0; i < 3; ++i) {
    // An index other than -1 means the component is already in that list, so repeated calls cannot
    // make it run twice per frame.
    if ((component.callbacks_ & kListBits[i]) == 0 || component.listIndex_[i] != -1) continue;
    component.listIndex_[i] = static_cast<std::int32_t>(lists_[i].size());
    lists_[i].push_back(&component);
  }
}

void Engine::RemoveFromLists(Component& component) {
  for (int i = 0; i < 3; ++i) {
    const std::int32_t index = component.listIndex_[i];
    if (index == -1) continue;
    // Erasing here would shift later entries, breaking their stored listIndex_ and the position of
    // a RunList in progress.
    lists_[i][static_cast<std::size_t>(index)] = nullptr;  // compacted after the frame, keeping order
    listsDirty_[i] = true;
    component.listIndex_[i] = -1;
  }
}

void Engine::CompactLists() {
  for (int i = 0; i < 3; ++i) {
    // A list still being walked stays dirty and is left for a later call.
    if (!listsDirty_[i] || listDepth_[i] > 0) continue;
    auto& list = lists_[i];
    std::size_t write = 0;
    for (std::size_t read = 0; read < list.size(); ++read) {
      Component* c = list[read];
      if (c == nullptr) continue;
      // Each survivor's stored index follows its move: in [A, null, C], C goes from slot 2 to slot
      // 1 and the list shrinks to 2.
      c->listIndex_[i] = static_cast<std::int32_t>(write);
      list[write++] = c;
    }
    list.resize(write);
    listsDirty_[i] = false;
  }
}

void Engine::RunStarts() {
  // Components enabled during a Start are started in the same pass.
  for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
    Component* component = pendingStart_[i];
    if (component == nullptr) continue;
    // Cleared before the skip below, so a component disabled while waiting can queue again when it
    // is next enabled.
    component->startQueued_ = false;
    if (!component->live_ || component->started_) continue;
    // Set before the call, so a component that turns itself off and on inside Start goes straight
    // to the update lists instead of back into this queue.
    component->started_ = true;
    component->Start();
    if (component->live_ && !component->destroyed_) AddToLists(*component);
  }
  pendingStart_.clear();
}

void Engine::RunList(int which) {
  auto& list = lists_[which];
  const std::size_t count = list.size();  // components added now first run next frame
  ++listDepth_[which];
  for (std::size_t i = 0; i < count; ++i) {
    // Read by index because a callback can append to the list and move its storage. A null is a
    // component removed earlier, perhaps in this same pass.
    Component* component = list[i];
    if (component == nullptr) continue;
    switch (which) {
      case kUpdateList:
        component->Update();
        break;
      case kLateList:
        component->LateUpdate();
        break;
      default:
        component->FixedUpdate();
        break;
    }
  }
  --listDepth_[which];
}

void Engine::Destroy(Object& object, float delaySeconds) {
  if (object.destroyPending_) return;
  if (auto* component = dynamic_cast<Component*>(&object); component != nullptr && component->isTransform_) {
    Logger::Log(LogType::Error, "",
                "Destroying the transform component is not permitted. Destroy the GameObject instead.");
    return;
  }
  // A delayed request leaves the flag clear, so a later Destroy without delay can still overtake
  // it. The older entry then finds nothing behind its handle and is dropped.
  if (delaySeconds <= 0.0f) object.destroyPending_ = true;
  // Due times are in scaled time: a 2 s delay asked for at time 3 falls due at 5, and waits longer
  // if the game is slowed or paused.
  pendingDestroys_.push_back(PendingDestroy{object.handle(), Time::Mutable().time + std::max(0.0f, delaySeconds)});
}

void Engine::DestroyImmediate(Object& object) {
  if (auto* component = dynamic_cast<Component*>(&object); component != nullptr && component->isTransform_) {
    Logger::Log(LogType::Error, "",
                "Destroying the transform component is not permitted. Destroy the GameObject instead.");
    return;
  }
  DestroyNow(object);
}

void Engine::FlushDestroys() {
  const double now = Time::Mutable().time;
  // OnDestroy may destroy more; keep going until nothing due is left.
  bool any = true;
  while (any) {
    any = false;
    for (std::size_t i = 0; i < pendingDestroys_.size();) {
      if (pendingDestroys_[i].dueTime > now + 1e-5) {
        ++i;
        continue;
      }
      const ObjectRegistry::Handle handle = pendingDestroys_[i].handle;
      // The last entry fills the gap, so i stays put to examine it. The entry is removed before
      // the destroy runs because OnDestroy may add to this vector.
      pendingDestroys_[i] = pendingDestroys_.back();
      pendingDestroys_.pop_back();
      if (Object* object = ObjectRegistry::Resolve(handle)) {
        DestroyNow(*object);
        any = true;
      }
    }
  }
}

void Engine::DestroyNow(Object& object) {
  if (auto* gameObject = dynamic_cast<GameObject*>(&object)) {
    DestroyGameObjectNow(*gameObject);
  } else if (auto* component = dynamic_cast<Component*>(&object)) {
    DestroyComponentNow(*component);
  }
}

void Engine::OnComponentDestroyed(Component& component) {
  RemoveFromLists(component);
  if (component.startQueued_) {
    // Nulled rather than erased, so a RunStarts in progress keeps its place.
    std::replace(pendingStart_.begin(), pendingStart_.end(), &component, static_cast<Component*>(nullptr));
    component.startQueued_ = false;
  }
  if (component.routineCount_ > 0) routines_.StopAllFor(component);
}

void Engine::DestroyComponentNow(Component& component) {
  if (component.destroyed_ || component.isTransform_) return;
  GameObject& owner = component.gameObject();
  // Deactivation comes before destroyed_ is set, and that flag is set before OnDestroy, so a
  // nested destroy of the same component returns at the guard above.
  if (component.live_) owner.DeactivateComponent(component);
  component.destroyed_ = true;
  OnComponentDestroyed(component);
  if (component.awoken_) component.OnDestroy();
  auto& list = owner.components_;
  // Looked up only after OnDestroy, which may have changed the list. Erasing ends the owner's
  // hold, so the component must not be used afterwards.
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->get() == &component) {
      list.erase(it);
      break;
    }
  }
}

void Engine::DestroyGameObjectNow(GameObject& object) {
  if (object.held_) std::erase(held_, &object);
  object.destroyPending_ = true;
  // OnDisable for the whole subtree first, then OnDestroy, then free.
  object.RefreshActiveState();
  std::vector<GameObject*> subtree;
  subtree.push_back(&object);
  // Lists parents ahead of their children, which is why the reverse walk at the end frees children
  // first. Marking each child as pending makes later Destroy calls on it do nothing.
  for (std::size_t i = 0; i < subtree.size(); ++i) {
    for (Transform* child : subtree[i]->transform().children()) {
      child->gameObject().destroyPending_ = true;
      subtree.push_back(&child->gameObject());
    }
  }
  for (GameObject* node : subtree) {
    for (auto& component : node->components_) {
      if (component->destroyed_ || component->isTransform_) continue;
      // Set before the callback, so destroying this component again from its own OnDestroy is
      // ignored. Nothing in the subtree is freed by this loop, so callbacks can still reach their
      // siblings.
      component->destroyed_ = true;
      OnComponentDestroyed(*component);
      if (component->awoken_) component->OnDestroy();
    }
  }
  if (Transform* parent = object.transform().parent()) parent->RemoveChild(&object.transform());
  object.transform().parent_ = nullptr;
  // Free children before parents so no transform points at a freed parent.
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
    GameObject* node = *it;
    node->transform().children_.clear();
    std::unique_ptr<GameObject> owned = scene_.Release(*node);
    owned.reset();
  }
}

void Engine::BeginConstruction() { ++constructionDepth_; }

void Engine::EndConstruction() {
  // Only the outermost scope goes on: ending at depth 2 leaves 1 and returns, ending at 1 releases
  // the held objects. An unmatched call at 0 is ignored.
  if (constructionDepth_ == 0 || --constructionDepth_ > 0) return;
  std::vector<GameObject*> released;
  // Swapping leaves held_ empty for any scope opened while these objects are being refreshed.
  released.swap(held_);
  for (GameObject* object : released) object->held_ = false;
  for (GameObject* object : released) {
    if (ObjectRegistry::Resolve(object->handle()) == object) object->RefreshActiveState();
  }
}

void Engine::Broadcast(const std::function<void(Component&)>& call) {
  // Targets are gathered first because a callback may create or destroy objects. One destroyed
  // meanwhile is skipped; one merely disabled meanwhile is still called.
  std::vector<Ref<Component>> targets;
  for (const auto& object : scene_.objects_) {
    if (!object->activeInHierarchy()) continue;
    for (const auto& component : object->components_) {
      if (component->isActiveAndEnabled() && !component->isTransform_) targets.emplace_back(component.get());
    }
  }
  for (const auto& target : targets) {
    if (Component* component = target.Get()) call(*component);
  }
}

void Engine::SendApplicationPause(bool paused) {
  Broadcast([paused](Component& c) { c.OnApplicationPause(paused); });
  onPause_.Invoke(paused);
}

void Engine::SendApplicationFocus(bool focused) {
  // Updated before the callbacks, so those that ask Application::IsFocused get the new value.
  // Components hear of it before the event's listeners.
  Application::SetFocused(focused);
  Broadcast([focused](Component& c) { c.OnApplicationFocus(focused); });
  onFocus_.Invoke(focused);
}

void Engine::SendApplicationQuit() {
  Broadcast([](Component& c) { c.OnApplicationQuit(); });
  onQuit_.Invoke();
}

void Engine::SendLowMemory() {
  Broadcast([](Component& c) { c.OnLowMemory(); });
  onLowMemory_.Invoke();
}

void Destroy(Object& object, float delaySeconds) { Engine::Instance().Destroy(object, delaySeconds); }
void DestroyImmediate(Object& object) { Engine::Instance().DestroyImmediate(object); }

// The mark goes on the root of the tree, whichever object was passed in.
void DontDestroyOnLoad(GameObject& object) { object.transform().root().gameObject().dontDestroyOnLoad_ = true; }

GameObject& Instantiate(const TemplateBuilder& builder, const Vector3& position, const Quaternion& rotation,
                        Transform* parent) {
  // Holds back Awake until the scope closes on return, so components wake with parent and
  // placement already set. Inside an outer scope they wait for that one to end.
  ConstructionScope scope;
  GameObject& root = builder();
  if (parent != nullptr) root.transform().SetParent(parent, false);
  root.transform().SetPositionAndRotation(position, rotation);
  return root;
}

GameObject& Instantiate(const TemplateBuilder& builder, Transform* parent) {
  ConstructionScope scope;
  GameObject& root = builder();
  if (parent != nullptr) root.transform().SetParent(parent, false);
  return root;
}

}  // namespace platform
