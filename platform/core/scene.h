// The loaded scene: owner of every game object. Scenes are built by registered builder
// functions (code, or the asset room's JSON scene loader).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/event.h"

namespace platform {

class GameObject;

class Scene {
public:
  const std::string& name() const { return name_; }
  std::vector<GameObject*> GetRootGameObjects() const;
  std::size_t objectCount() const { return objects_.size(); }
  bool isLoaded() const { return loaded_; }

private:
  friend class Engine;
  friend class GameObject;
  void Adopt(std::unique_ptr<GameObject> object);
  std::unique_ptr<GameObject> Release(GameObject& object);

  std::string name_ = "Untitled";
  bool loaded_ = true;
  std::vector<std::unique_ptr<GameObject>> objects_;
};

class SceneManager {
public:
  using Builder = std::function<void()>;
  // A builder makes the scene's objects; it runs inside a construction scope, so every
  // object is awoken after the whole scene exists.
  static void RegisterScene(const std::string& name, Builder builder);
  // Used for names that have no builder of their own (the asset room's JSON scenes).
  static void SetFallbackLoader(std::function<bool(const std::string& name)> loader);
  // Loads at the end of the current frame; objects marked DontDestroyOnLoad survive.
  static void LoadScene(const std::string& name);
  // Loads now. Throws std::invalid_argument for an unknown scene.
  static void LoadSceneImmediate(const std::string& name);
  static Scene& GetActiveScene();
  static Event<Scene&>& sceneLoaded();
};

}  // namespace platform
