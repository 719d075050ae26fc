#include "game/effects/scene_loading.h"

#include <memory>

void LoadNextSceneAfter::GoNow() {
  if (isLoadingScene) return;
  isLoadingScene = true;
  StartCoroutine(_Go());
}

platform::Routine LoadNextSceneAfter::_Go() {
  if (delay > 0.0f) co_await platform::WaitForSeconds{delay};
  std::string name = sceneName;
  if (!useName) {
    if (sceneIndex < 0 || sceneIndex >= static_cast<int>(scenes.size())) {
      platform::Debug::LogError("No scene at index " + std::to_string(sceneIndex) + " to load", this);
      isLoadingScene = false;
      co_return;
    }
    name = scenes[static_cast<std::size_t>(sceneIndex)];
  }
  // The load happens at the end of this frame and replaces this scene, this component with it.
  platform::SceneManager::LoadScene(name);
}

void GotoScene::GotoDirect(const std::string& scene) { platform::SceneManager::LoadSceneImmediate(scene); }

bool GotoScene::GotoAsync(const std::string& scene, ProgressListener listener) {
  if (isLoading_) return false;
  isLoading_ = true;
  if (listener) listener(0.0f);
  // The listener outlives this component when the load replaces its scene; the flag is only
  // cleared when this component is still there to read it.
  auto id = std::make_shared<std::uint64_t>(0);
  platform::Ref<GotoScene> self(this);
  *id = platform::SceneManager::sceneLoaded().Add([id, self, listener](platform::Scene&) {
    if (GotoScene* s = self.Get()) s->isLoading_ = false;
    if (listener) listener(1.0f);
    platform::SceneManager::sceneLoaded().Remove(*id);
  });
  platform::SceneManager::LoadScene(scene);
  return true;
}
