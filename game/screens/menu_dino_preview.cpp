/*
 * Keeps one dinosaur model on the menu's podium and turns it gently about its vertical axis. Show
 * builds and places the model, and Update rewrites its rotation each frame from dinoRotation, so a
 * rotation set from elsewhere lasts only until the next sway step.
 */
#include "game/screens/menu_dino_preview.h"

#include <cmath>

#include "game/screens/dino_model.h"
#include "template/settings.h"

using platform::GameObject;
using platform::Transform;
using platform::Vector3;

Transform& MenuDinoPreview::Socket() { return socket ? *socket.Get() : transform(); }

void MenuDinoPreview::Show(const DinoSettings* settings) {
  // A dinosaur whose model could not be built, or is gone, passes this test, so showing it again
  // tries once more.
  if (settings == shown_ && (settings == nullptr || model_)) return;
  if (GameObject* old = model_.Get()) platform::Destroy(*old);
  model_.Reset();
  shown_ = settings;
  if (settings == nullptr) return;
  GameObject* made = MakeDinoModel(*settings, Socket());
  if (made == nullptr) return;
  made->transform().SetLocalPosition(Vector3(0.0f));
  made->transform().SetLocalEulerAngles(dinoRotation);
  made->transform().SetLocalScale(Vector3(dinoScale));
  model_.Reset(made);
}

void MenuDinoPreview::Update() {
  GameObject* model = model_.Get();
  if (model == nullptr || swayAngle == 0.0f || swayPeriod <= 0.0f) return;
  // Wrapping at the period keeps the clock small. With 25 degrees and 6 seconds, a clock of 1.5
  // gives +25, 3 gives 0 and 4.5 gives -25.
  swayClock_ = std::fmod(swayClock_ + platform::Time::DeltaTime(), swayPeriod);
  const float sway = swayAngle * std::sin(2.0f * platform::Mathf::PI * swayClock_ / swayPeriod);
  model->transform().SetLocalEulerAngles(dinoRotation + Vector3(0.0f, sway, 0.0f));
}
