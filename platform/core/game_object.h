// A scene object: a name, a layer, an active flag, its Transform and its components.
// Objects are owned by the scene; everything else refers to them through Ref<T>.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/transform.h"

namespace platform {

// Activity is kept in two flags: the object's own switch, and a cached result that also depends on
// its ancestors. Component lookups skip components marked destroyed, which can still be in the
// list.
class GameObject final : public Object {
public:
  // Makes a new, active object at the root of the scene (or under parent).
  static GameObject& Create(std::string name = "GameObject", Transform* parent = nullptr);
  ~GameObject() override;

  Transform& transform() const { return *transform_; }

  // On an active object Awake and OnEnable run before this returns, so values the caller sets on
  // the result arrive after them. Pass what Awake needs through the constructor arguments.
  template <typename T, typename... Args>
  T& AddComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    // Taken before the pointer is moved away; the component stays at the same address afterwards.
    T& ref = *component;
    AttachComponent(std::move(component), Component::CallbacksOf<T>());
    return ref;
  }
  // For factories that only know the type at run time (the asset registry).
  Component& AttachComponent(std::unique_ptr<Component> component, std::uint16_t callbacks);

  // Returns the first match in list order, or null. Disabled components and inactive objects count
  // as well.
  template <typename T>
  T* GetComponent() const {
    for (const auto& c : components_) {
      if (c->destroyed_) continue;
      if (T* t = ComponentCast<T>(c.get())) return t;
    }
    return nullptr;
  }
  // On a miss out is set to null; its earlier value is not kept.
  template <typename T>
  bool TryGetComponent(T*& out) const {
    out = GetComponent<T>();
    return out != nullptr;
  }
  // Appends without clearing out, which lets GetComponentsInChildren gather a whole subtree in one
  // list.
  template <typename T>
  void GetComponents(std::vector<T*>& out) const {
    for (const auto& c : components_) {
      if (c->destroyed_) continue;
      if (T* t = ComponentCast<T>(c.get())) out.push_back(t);
    }
  }
  template <typename T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    GetComponents(out);
    return out;
  }
  // Depth first, starting with this object, so a match here wins over one in a child. Unless
  // inactive objects are included, an inactive object ends the search of its whole branch.
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* child : transform_->children()) {
      if (T* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }
  template <typename T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return;
    GetComponents(out);
    for (Transform* child : transform_->children()) child->gameObject().GetComponentsInChildren(out, includeInactive);
  }
  // Calls f(T&) for each T that GetComponentsInChildren would list, in the same order, without a list.
  template <typename T, typename F>
  void ForEachComponentInChildren(F&& f, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return;
    // f must not add components to the object being visited: growing the list would invalidate
    // this loop.
    for (const auto& c : components_) {
      if (c->destroyed_) continue;
      if (T* t = dynamic_cast<T*>(c.get())) f(*t);
    }
    for (Transform* child : transform_->children()) {
      // f is passed on as an lvalue and not forwarded, so one callable serves the whole subtree
      // and can keep a running total.
      child->gameObject().ForEachComponentInChildren<T>(f, includeInactive);
    }
  }
  template <typename T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    GetComponentsInChildren(out, includeInactive);
    return out;
  }
  // Starts at this object and climbs to the root, whatever the active state on the way. Returns
  // null if no level has a match.
  template <typename T>
  T* GetComponentInParent() const {
    for (const Transform* t = transform_; t != nullptr; t = t->parent()) {
      if (T* found = t->gameObject().GetComponent<T>()) return found;
    }
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  void SetActive(bool value);
  bool activeSelf() const { return activeSelf_; }
  // Reads the cached flag, so it costs no walk up the parents.
  bool activeInHierarchy() const { return activeInHierarchy_; }

  int layer() const { return layer_; }
  void SetLayer(int layer);  // 0..31, throws std::out_of_range
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  bool dontDestroyOnLoad() const { return dontDestroyOnLoad_; }

  // First active object with this name anywhere in the scene.
  static GameObject* Find(std::string_view name);

private:
  friend class Engine;
  friend class Transform;
  friend class Scene;
  friend class Component;
  friend void DontDestroyOnLoad(GameObject& object);
  // Private, so that ordinary callers go through Create, which hands the object to the scene.
  explicit GameObject(std::string name);

  void OnParentChanged(bool wasActiveInHierarchy);
  void RefreshActiveState();
  void ActivateComponent(Component& component);
  void DeactivateComponent(Component& component);

  // Does not own: the Transform belongs to components_, where the constructor puts it first.
  Transform* transform_ = nullptr;
  // Held by pointer so that references to components survive growth of the list.
  std::vector<std::unique_ptr<Component>> components_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  std::size_t sceneIndex_ = 0;
  // Kept when a parent is switched off, so a child returns to its own setting when the parent
  // comes back.
  bool activeSelf_ = true;
  // Starts false so that the first refresh in Create counts as a change.
  bool activeInHierarchy_ = false;
  bool held_ = false;  // being built by a template: no Awake until the build ends
  bool dontDestroyOnLoad_ = false;
};

// These members are defined here because they need the complete GameObject type. They use
// gameObject_, which AttachComponent sets after construction, so a component can call them from
// Awake on but not in its constructor.
template <typename T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}
template <typename T>
T* Component::GetComponentInParent() const {
  return gameObject_->GetComponentInParent<T>();
}
template <typename T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <typename T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
  return gameObject_->GetComponentsInChildren<T>(includeInactive);
}

}  // namespace platform
