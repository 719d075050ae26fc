// Base of everything that lives in a scene (game objects and components) and the
// generation-checked registry behind Ref<T>: a handle to a destroyed object reads as empty.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace platform {

class Object;

// Slot table that maps handles to live objects. A slot's generation rises every time
// its object dies, so old handles to the slot stop matching.
class ObjectRegistry {
public:
  struct Handle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0 never names a live object
    bool operator==(const Handle&) const = default;
  };

  static Handle Register(Object* object);
  static void Unregister(Handle handle);
  // Inline: every Ref read goes through it, many times a frame.
  static Object* Resolve(Handle handle) noexcept {
    if (handle.generation == 0 || handle.index >= slotCount_) return nullptr;
    const Slot& slot = slotData_[handle.index];
    return slot.generation == handle.generation ? slot.object : nullptr;
  }
  static std::size_t LiveCount() noexcept;

private:
  struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
  };
  static std::vector<Slot>& Slots();
  // The slot table's storage, kept beside it so a lookup reads two words and no guard.
  static inline const Slot* slotData_ = nullptr;
  static inline std::uint32_t slotCount_ = 0;
  static std::vector<std::uint32_t>& FreeList();
};

class Object {
public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // Unique for the life of the process, never reused.
  std::int64_t GetInstanceID() const { return instanceId_; }
  ObjectRegistry::Handle handle() const { return handle_; }

  // True once Destroy has been asked for (the object may still be alive until the frame ends).
  bool IsDestroyPending() const { return destroyPending_; }

private:
  friend class Engine;
  friend class GameObject;
  std::string name_;
  ObjectRegistry::Handle handle_;
  std::int64_t instanceId_;
  bool destroyPending_ = false;
};

// Weak, generation-checked handle to a scene object or component. Reads as empty once its
// target is destroyed; it never dangles. Works for interfaces too (checked with dynamic_cast).
template <typename T>
class Ref {
public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) { Reset(target); }
  Ref(T& target) { Reset(&target); }
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) {
    Reset(other.Get());
  }

  void Reset(T* target = nullptr) {
    if (target == nullptr) {
      handle_ = {};
      return;
    }
    const Object* base = AsObject(target);
    handle_ = base != nullptr ? base->handle() : ObjectRegistry::Handle{};
  }

  T* Get() const noexcept {
    Object* object = ObjectRegistry::Resolve(handle_);
    if (object == nullptr) return nullptr;
    if constexpr (std::is_base_of_v<Object, T>) {
      return static_cast<T*>(object);
    } else {
      return dynamic_cast<T*>(object);
    }
  }

  // False for a never-set handle and a destroyed target. A target whose Destroy is still
  // pending (until the end of the frame) reads as alive, so loops never see it vanish.
  explicit operator bool() const noexcept { return Get() != nullptr; }
  T* operator->() const noexcept { return Get(); }
  T& operator*() const noexcept { return *Get(); }

  ObjectRegistry::Handle handle() const { return handle_; }
  bool operator==(const Ref& other) const { return handle_ == other.handle_; }
  bool operator==(std::nullptr_t) const { return !static_cast<bool>(*this); }

private:
  static const Object* AsObject(const T* target) {
    if constexpr (std::is_base_of_v<Object, T>) {
      return target;
    } else {
      return dynamic_cast<const Object*>(target);
    }
  }
  ObjectRegistry::Handle handle_;
};

// The "missing reference" test that game code makes before touching a target.
template <typename T>
bool IsAlive(const Ref<T>& ref) {
  return static_cast<bool>(ref);
}

}  // namespace platform
