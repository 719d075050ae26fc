// Loading the next scene: after a delay (a splash scene that opens the game), or on request, at
// once or in the background with its progress told to a listener.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/core.h"

class LoadNextSceneAfter : public platform::Component {
public:
  float delay = 3.0f;  // seconds of scaled time; 0 or less loads at once
  bool useName = true;
  int sceneIndex = 1;  // into `scenes` when useName is off
  std::string sceneName = "MainGame";
  std::vector<std::string> scenes;  // the game's scenes in their order
  bool isLoadingScene = false;

  void Start() override { GoNow(); }
  // Nothing while a load is already on its way.
  void GoNow();

private:
  platform::Routine _Go();
};

class GotoScene : public platform::Component {
public:
  using ProgressListener = std::function<void(float)>;

  // Loads the scene now, replacing the open one. Throws std::invalid_argument for an unknown scene.
  void GotoDirect(const std::string& scene);
  // Loads the scene at the end of this frame, replacing the open one; the listener hears 0 now and
  // 1 once the scene is loaded. Ignored (false) while a load runs.
  bool GotoAsync(const std::string& scene, ProgressListener listener = {});
  bool IsLoading() const { return isLoading_; }

private:
  bool isLoading_ = false;
};
