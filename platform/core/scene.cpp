/*
 * Owns the game objects of the loaded scene and replaces them when another scene is loaded. Scene
 * names lead to builder functions in a process-wide registry, with one fallback loader for names
 * that have none. A load destroys the old roots, runs the builder, then invokes the loaded event.
 */
#include "platform/core/scene.h"

#include <map>
#include <stdexcept>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/time.h"

namespace platform {

namespace {
struct SceneRegistry {
  std::map<std::string, SceneManager::Builder> builders;
  std::function<bool(const std::string&)> fallback;
  Event<Scene&> loaded;
};
SceneRegistry& Registry() {
  static SceneRegistry registry;
  return registry;
}
}  // namespace

std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> roots;
  for (const auto& object : objects_) {
    if (object->transform().parent() == nullptr) roots.push_back(object.get());
  }
  return roots;
}

void Scene::Adopt(std::unique_ptr<GameObject> object) {
  object->sceneIndex_ = objects_.size();
  objects_.push_back(std::move(object));
}

// Constant-time removal: the last object moves into the freed slot, so the order of objects_ is
// not kept. Releasing index 1 of 4 moves the object at 3 to 1 and rewrites its sceneIndex_. The
// stored index is used unchecked, so the object must belong to this scene.
std::unique_ptr<GameObject> Scene::Release(GameObject& object) {
  const std::size_t index = object.sceneIndex_;
  std::unique_ptr<GameObject> owned = std::move(objects_[index]);
  if (index + 1 != objects_.size()) {
    objects_[index] = std::move(objects_.back());
    objects_[index]->sceneIndex_ = index;
  }
  objects_.pop_back();
  return owned;
}

void SceneManager::RegisterScene(const std::string& name, Builder builder) {
  Registry().builders[name] = std::move(builder);
}

void SceneManager::SetFallbackLoader(std::function<bool(const std::string&)> loader) {
  Registry().fallback = std::move(loader);
}

void SceneManager::LoadScene(const std::string& name) { Engine::Instance().pendingScene_ = name; }

void SceneManager::LoadSceneImmediate(const std::string& name) { Engine::Instance().LoadSceneNow(name); }

Scene& SceneManager::GetActiveScene() { return Engine::Instance().scene(); }

Event<Scene&>& SceneManager::sceneLoaded() { return Registry().loaded; }

void Engine::LoadSceneNow(const std::string& name) {
  SceneRegistry& registry = Registry();
  auto it = registry.builders.find(name);
  // Tested before anything is torn down, so a name nobody can handle leaves the current scene
  // intact.
  if (it == registry.builders.end() && !registry.fallback) {
    throw std::invalid_argument("Scene '" + name + "' is not registered");
  }
  for (EngineSystem* system : systems_) system->OnSceneUnloading();
  // The roots are a copied list, so the loop does not depend on objects_ staying unchanged.
  for (GameObject* root : scene_.GetRootGameObjects()) {
    if (!root->dontDestroyOnLoad_) DestroyGameObjectNow(*root);
  }
  scene_.name_ = name;
  Time::Mutable().levelLoadTime = Time::Mutable().time;
  {
    // The inner block closes the construction scope before the loaded event is invoked.
    ConstructionScope scope;
    if (it != registry.builders.end()) {
      it->second();
    } else if (!registry.fallback(name)) {
      throw std::invalid_argument("Scene '" + name + "' could not be loaded");
    }
  }
  registry.loaded.Invoke(scene_);
}

}  // namespace platform
