/*
 * Creates scene objects and drives the wake, enable and disable callbacks of their components.
 * Whether an object is active is computed in RefreshActiveState from its own flag, its parent, the
 * held flag and pending destruction, and a change is passed down to the children. Callbacks may
 * change the hierarchy while it is being walked, so flags are set before each callback and checked
 * again after it.
 */
#include "platform/core/game_object.h"

#include "platform/core/engine.h"

namespace platform {

GameObject::GameObject(std::string name) {
  SetName(std::move(name));
  // Built by hand and not through AttachComponent. Marking it awoken and started keeps it out of
  // the callbacks that other components receive.
  auto transform = std::make_unique<Transform>();
  transform->gameObject_ = this;
  transform->isTransform_ = true;
  transform->typeKey_ = TypeKeyOf<Transform>();
  transform->awoken_ = true;
  transform->started_ = true;
  transform_ = transform.get();
  components_.push_back(std::move(transform));
}

GameObject::~GameObject() = default;

GameObject& GameObject::Create(std::string name, Transform* parent) {
  Engine& engine = Engine::Instance();
  std::unique_ptr<GameObject> owned(new GameObject(std::move(name)));
  GameObject& object = *owned;
  // The scene owns the object from here on; the reference stays valid because the object itself
  // does not move.
  engine.scene_.Adopt(std::move(owned));
  // A held object stays inactive, so components added during the build do not wake yet.
  if (engine.constructing()) {
    object.held_ = true;
    engine.held_.push_back(&object);
  }
  if (parent != nullptr) {
    object.transform_->parent_ = parent;
    parent->children_.push_back(object.transform_);
  }
  // Must follow the parent link and the held flag, since both decide the result.
  object.RefreshActiveState();
  return object;
}

Component& GameObject::AttachComponent(std::unique_ptr<Component> component, std::uint16_t callbacks) {
  Component& ref = *component;
  ref.gameObject_ = this;
  ref.callbacks_ = callbacks;
  // typeid on the reference yields the run-time type, so a component passed in as the base type
  // still gets its own key.
  ref.typeKey_ = InternTypeKey(typeid(ref));
  if (ref.name().empty()) ref.SetName(name());
  components_.push_back(std::move(component));
  // Comes last because Awake and OnEnable may run right here and need the owner set and the
  // component in the list.
  if (activeInHierarchy_) ActivateComponent(ref);
  return ref;
}

void GameObject::SetActive(bool value) {
  if (activeSelf_ == value) return;
  activeSelf_ = value;
  RefreshActiveState();
}

void GameObject::SetLayer(int layer) {
  if (layer < 0 || layer > 31) throw std::out_of_range("A game object's layer must be in 0..31");
  if (layer == layer_) return;
  layer_ = layer;
  transform_->Enqueue();
}

void GameObject::OnParentChanged(bool /*wasActiveInHierarchy*/) { RefreshActiveState(); }

void GameObject::RefreshActiveState() {
  const Transform* parent = transform_->parent();
  const bool parentActive = parent == nullptr || parent->gameObject().activeInHierarchy_;
  const bool now = activeSelf_ && parentActive && !held_ && !IsDestroyPending();
  // An unchanged state ends the walk, so the subtree below is not visited.
  if (now == activeInHierarchy_) return;
  // Set before the callbacks so they see the new state. If one deactivates the object again, the
  // loops below stop.
  activeInHierarchy_ = now;
  if (now) {
    // Components may add components while they wake; visit those too.
    for (std::size_t i = 0; i < components_.size() && activeInHierarchy_; ++i) ActivateComponent(*components_[i]);
    for (std::size_t i = 0; i < transform_->children_.size() && activeInHierarchy_; ++i) {
      transform_->children_[i]->gameObject().RefreshActiveState();
    }
  } else {
    for (std::size_t i = 0; i < components_.size(); ++i) DeactivateComponent(*components_[i]);
    for (std::size_t i = 0; i < transform_->children_.size(); ++i) {
      transform_->children_[i]->gameObject().RefreshActiveState();
    }
  }
}

void GameObject::ActivateComponent(Component& component) {
  if (component.destroyed_ || component.isTransform_) return;
  if (!component.awoken_) {
    // Set before the call so that a nested activation cannot run Awake twice.
    component.awoken_ = true;
    component.Awake();
    // Awake may have deactivated the object or destroyed the component, in which case OnEnable
    // must not follow.
    if (!activeInHierarchy_ || component.destroyed_) return;
  }
  // A disabled component still gets Awake, but not OnEnable. live_ records that OnEnable was
  // delivered and prevents a second call.
  if (component.enabled_ && !component.live_) {
    component.live_ = true;
    component.OnEnable();
    if (component.live_ && !component.destroyed_) Engine::Instance().OnComponentEnabled(component);
  }
}

void GameObject::DeactivateComponent(Component& component) {
  if (component.isTransform_) return;
  Engine& engine = Engine::Instance();
  // Done before the live check, so routines of a component that is already disabled stop too.
  if (component.routineCount_ > 0) engine.routines().StopAllFor(component);
  if (!component.live_) return;
  component.live_ = false;
  engine.OnComponentDisabled(component);
  component.OnDisable();
}

// Compares names exactly and scans the scene's list on each call. Returns null when nothing
// matches.
GameObject* GameObject::Find(std::string_view name) {
  for (const auto& object : Engine::Instance().scene().objects_) {
    if (object->activeInHierarchy_ && !object->IsDestroyPending() && object->name() == name) return object.get();
  }
  return nullptr;
}

}  // namespace platform
