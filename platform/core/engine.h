// The engine loop. One frame: input -> fixed steps (physics step, contact callbacks,
// FixedUpdate) -> Start of new components -> Update -> routines -> LateUpdate ->
// deferred destroys -> render. Fixed step 0.02 s with an accumulator; a real clock in
// windows, a manual clock (equal frame steps) when headless and in tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"

namespace platform {

class Component;
class GameObject;
class Object;
class Transform;

// Hook for the rooms that take part in every frame (input, physics, render, audio).
class EngineSystem {
public:
  virtual ~EngineSystem() = default;
  virtual void OnFrameStart() {}             // before the fixed steps: poll devices
  virtual void OnFixedStep(float /*dt*/) {}  // physics step and contact callbacks
  virtual void OnRender() {}                 // after deferred destroys
  virtual void OnSceneUnloading() {}         // before a scene load destroys objects
  // Lower runs first within each phase.
  virtual int Order() const { return 0; }
};

struct RunLimits {
  std::int64_t frames = -1;  // stop after this many frames (< 0: no limit)
  double seconds = -1.0;     // stop after this much unscaled time (< 0: no limit)
};

class Engine {
public:
  static Engine& Instance();

  // Destroys every object (OnDisable / OnDestroy run), stops routines, resets time and the
  // quit request. Tests start from here.
  void Reset();

  void UseManualClock(float frameSeconds = 1.0f / 60.0f);
  void UseRealClock();
  bool manualClock() const { return manualClock_; }
  float manualFrameSeconds() const { return manualStep_; }

  // One frame on the engine's clock.
  void Frame();
  // One frame of exactly this much unscaled time.
  void Frame(float unscaledDelta);
  void RunFrames(int count);
  // Runs frames until the limits are met or the application asks to quit. With the real
  // clock it paces frames to the target frame rate.
  std::int64_t Run(const RunLimits& limits);

  void AddSystem(EngineSystem& system);
  void RemoveSystem(EngineSystem& system);

  // When off, physics rooms skip their automatic step (the game pauses physics this way).
  bool autoSimulation() const { return autoSimulation_; }
  void SetAutoSimulation(bool value) { autoSimulation_ = value; }

  RoutineScheduler& routines() { return routines_; }
  Scene& scene() { return scene_; }

  void Destroy(Object& object, float delaySeconds = 0.0f);
  void DestroyImmediate(Object& object);

  // Objects created inside a construction scope are awoken when the outermost scope ends.
  void BeginConstruction();
  void EndConstruction();
  bool constructing() const { return constructionDepth_ > 0; }

  void SendApplicationPause(bool paused);
  void SendApplicationFocus(bool focused);
  void SendApplicationQuit();
  void SendLowMemory();
  // For code that is not a component (services) and wants the same notifications.
  Event<bool>& onApplicationPause() { return onPause_; }
  Event<bool>& onApplicationFocus() { return onFocus_; }
  Event<>& onApplicationQuit() { return onQuit_; }
  Event<>& onLowMemory() { return onLowMemory_; }

  std::size_t updateListSize() const { return lists_[0].size(); }

private:
  friend class GameObject;
  friend class Component;
  friend class SceneManager;
  Engine();

  void OnComponentEnabled(Component& component);
  void OnComponentDisabled(Component& component);
  void OnComponentDestroyed(Component& component);
  void AddToLists(Component& component);
  void RemoveFromLists(Component& component);
  void RunStarts();
  void RunList(int which);
  void CompactLists();
  void FlushDestroys();
  void DestroyNow(Object& object);
  void DestroyGameObjectNow(GameObject& object);
  void DestroyComponentNow(Component& component);
  void LoadSceneNow(const std::string& name);
  void Broadcast(const std::function<void(Component&)>& call);
  double ReadClock();

  struct PendingDestroy {
    ObjectRegistry::Handle handle;
    double dueTime;
  };

  Scene scene_;
  RoutineScheduler routines_;
  std::vector<EngineSystem*> systems_;
  std::vector<Component*> lists_[3];  // Update, LateUpdate, FixedUpdate
  bool listsDirty_[3] = {false, false, false};
  int listDepth_[3] = {0, 0, 0};
  std::vector<Component*> pendingStart_;
  std::vector<PendingDestroy> pendingDestroys_;
  std::vector<GameObject*> held_;
  int constructionDepth_ = 0;
  std::string pendingScene_;
  bool autoSimulation_ = true;
  bool manualClock_ = true;
  float manualStep_ = 1.0f / 60.0f;
  double manualNow_ = 0.0;
  double realStart_ = 0.0;
  double lastClock_ = 0.0;
  Event<bool> onPause_;
  Event<bool> onFocus_;
  Event<> onQuit_;
  Event<> onLowMemory_;
};

// Free functions in the runtime's usual spelling.
void Destroy(Object& object, float delaySeconds = 0.0f);
void DestroyImmediate(Object& object);
void DontDestroyOnLoad(GameObject& object);

// An in-code template: a function that builds an object tree and returns its root.
using TemplateBuilder = std::function<GameObject&()>;
// Builds a fresh tree, places it, and awakes it once it is whole.
GameObject& Instantiate(const TemplateBuilder& builder, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);
GameObject& Instantiate(const TemplateBuilder& builder, Transform* parent = nullptr);

// RAII form of Begin/EndConstruction.
class ConstructionScope {
public:
  ConstructionScope() { Engine::Instance().BeginConstruction(); }
  ~ConstructionScope() { Engine::Instance().EndConstruction(); }
  ConstructionScope(const ConstructionScope&) = delete;
  ConstructionScope& operator=(const ConstructionScope&) = delete;
};

}  // namespace platform
