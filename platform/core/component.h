// Base of every behaviour attached to a game object, with the lifecycle the engine drives:
// Awake, OnEnable, Start (before the first Update), Update, LateUpdate, FixedUpdate,
// OnDisable, OnDestroy, the physics callbacks and the application notifications.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace platform {

class GameObject;
class Transform;
class Collider;   // physics room
class Collision;  // physics room

// A small number naming one exact type, the same wherever the type's identity is compared
// (interned by type identity, so it holds across libraries too). 0 names no type.
std::uint32_t InternTypeKey(const std::type_info& type);
template <typename T>
std::uint32_t TypeKeyOf() {
  static const std::uint32_t key = InternTypeKey(typeid(T));
  return key;
}

class Component : public Object {
public:
  Component() = default;
  ~Component() override;

  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const;

  // Only behaviours can be switched off; disabling calls OnDisable and stops its updates.
  bool enabled() const { return enabled_; }
  void SetEnabled(bool value);
  bool isActiveAndEnabled() const;

  template <typename T>
  T* GetComponent() const;
  template <typename T>
  T* GetComponentInParent() const;
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <typename T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

  // Starts a routine owned by this component. Its first step runs inside this call. A routine
  // stops when this component's object is deactivated or destroyed. Returns an empty handle
  // (and logs) when the object is inactive.
  Coroutine StartCoroutine(Routine routine);
  void StopCoroutine(Coroutine handle);
  void StopAllCoroutines();

  // Lifecycle; override what you need. The engine calls these, game code does not.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void FixedUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerStay(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnCollisionStay(const Collision& /*collision*/) {}
  virtual void OnCollisionExit(const Collision& /*collision*/) {}

  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationFocus(bool /*focused*/) {}
  virtual void OnApplicationQuit() {}
  virtual void OnLowMemory() {}

  // Bit flags of the per-frame and contact callbacks a type overrides, so the engine and the
  // physics world only visit those.
  enum Callback : std::uint16_t {
    kUpdate = 1,
    kLateUpdate = 2,
    kFixedUpdate = 4,
    kTriggerEnter = 8,
    kTriggerStay = 16,
    kTriggerExit = 32,
    kCollisionEnter = 64,
    kCollisionStay = 128,
    kCollisionExit = 256,
  };
  template <typename T>
  static constexpr std::uint16_t CallbacksOf();
  // Whether this component's type overrides the callback.
  bool Overrides(Callback callback) const { return (callbacks_ & callback) != 0; }

  // This component's exact type as TypeKeyOf names it (0 until attached to an object).
  std::uint32_t typeKey() const { return typeKey_; }

private:
  friend class GameObject;
  friend class Engine;
  friend class RoutineScheduler;

  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool live_ = false;  // OnEnable ran and OnDisable has not yet
  bool destroyed_ = false;
  bool isTransform_ = false;
  std::uint16_t callbacks_ = 0;
  std::uint32_t typeKey_ = 0;                 // TypeKeyOf its exact type, set when attached
  std::int32_t listIndex_[3] = {-1, -1, -1};  // positions in the engine's update lists
  std::uint32_t routineCount_ = 0;
};

template <typename T>
constexpr std::uint16_t Component::CallbacksOf() {
  std::uint16_t mask = 0;
  // A member that T or one of its bases between it and Component overrides names that class.
  const auto own = [](auto member, auto base) { return !std::is_same_v<decltype(member), decltype(base)>; };
  if constexpr (own(&T::Update, &Component::Update)) mask |= kUpdate;
  if constexpr (own(&T::LateUpdate, &Component::LateUpdate)) mask |= kLateUpdate;
  if constexpr (own(&T::FixedUpdate, &Component::FixedUpdate)) mask |= kFixedUpdate;
  if constexpr (own(&T::OnTriggerEnter, &Component::OnTriggerEnter)) mask |= kTriggerEnter;
  if constexpr (own(&T::OnTriggerStay, &Component::OnTriggerStay)) mask |= kTriggerStay;
  if constexpr (own(&T::OnTriggerExit, &Component::OnTriggerExit)) mask |= kTriggerExit;
  if constexpr (own(&T::OnCollisionEnter, &Component::OnCollisionEnter)) mask |= kCollisionEnter;
  if constexpr (own(&T::OnCollisionStay, &Component::OnCollisionStay)) mask |= kCollisionStay;
  if constexpr (own(&T::OnCollisionExit, &Component::OnCollisionExit)) mask |= kCollisionExit;
  return mask;
}

namespace component_detail {
// What dynamic_cast<T*> gives for a component of each exact type, learnt from the first cast:
// the offset from the component to its T part is the same for every object of one exact type.
// 0: not learnt yet, 1: no T part, otherwise offset * 4 + 2. Keys past the table (more component
// types than it has room for) are cast every time.
inline constexpr std::uint32_t kCastTableSize = 512;
template <typename T>
struct CastTable {
  static inline std::atomic<std::int32_t> entries[kCastTableSize] = {};
};
}  // namespace component_detail

// dynamic_cast<T*>(component) without walking the type's bases every time: an exact-type check
// for a final component type, a learnt offset otherwise.
template <typename T>
T* ComponentCast(Component* component) {
  if (component == nullptr) return nullptr;
  if constexpr (std::is_base_of_v<T, Component>) {
    return component;
  } else {
    const std::uint32_t key = component->typeKey();
    if constexpr (std::is_final_v<T> && std::is_base_of_v<Component, T>) {
      // Nothing derives from a final type: the exact type is the only match.
      if (key != 0) return key == TypeKeyOf<T>() ? static_cast<T*>(component) : nullptr;
      return dynamic_cast<T*>(component);
    } else {
      if (key == 0 || key >= component_detail::kCastTableSize) return dynamic_cast<T*>(component);
      std::atomic<std::int32_t>& entry = component_detail::CastTable<T>::entries[key];
      const std::int32_t learnt = entry.load(std::memory_order_relaxed);
      const auto at = reinterpret_cast<std::uintptr_t>(component);
      if (learnt == 0) {
        T* cast = dynamic_cast<T*>(component);
        if (cast == nullptr) {
          entry.store(1, std::memory_order_relaxed);
        } else {
          const auto offset = static_cast<std::intptr_t>(reinterpret_cast<std::uintptr_t>(cast) - at);
          if (offset > -(1 << 28) && offset < (1 << 28)) {
            entry.store(static_cast<std::int32_t>(offset * 4 + 2), std::memory_order_relaxed);
          }
        }
        return cast;
      }
      if (learnt == 1) return nullptr;
      return reinterpret_cast<T*>(at + static_cast<std::uintptr_t>(static_cast<std::intptr_t>((learnt - 2) / 4)));
    }
  }
}

}  // namespace platform
