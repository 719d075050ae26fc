// The stand behind the main menu: a model of the selected dinosaur swaying slowly on its podium.
// The model comes from the dinosaur's menu template; a dinosaur without one shows the visual part
// of its player template (the model its rig poses), built without the body, triggers or logic.
#pragma once

#include <string>

#include "platform/core/core.h"

class DinoSettings;

class MenuDinoPreview : public platform::Component {
public:
  platform::Ref<platform::Transform> socket;         // parent of the model; this object when unset
  platform::Vector3 dinoRotation{0.0f, 0.0f, 0.0f};  // degrees, local rotation given to the model
  float dinoScale = 1.0f;                            // uniform local scale given to the model [> 0]
  float swayAngle = 25.0f;                           // degrees either side of dinoRotation [>= 0]
  float swayPeriod = 6.0f;                           // seconds per sway cycle [> 0]

  // Replaces the model with the one of `settings` (none: an empty podium). Showing the dinosaur
  // already on the stand keeps its model.
  void Show(const DinoSettings* settings);
  platform::GameObject* Model() const { return model_.Get(); }
  const DinoSettings* Shown() const { return shown_; }

  void Update() override;

private:
  platform::Transform& Socket();

  platform::Ref<platform::GameObject> model_;
  const DinoSettings* shown_ = nullptr;
  float swayClock_ = 0.0f;
};
