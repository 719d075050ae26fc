#include "game/screens/menu_dino_preview.h"

#include <cmath>

#include "game/effects/primitive_rig.h"
#include "platform/assets/assets.h"
#include "template/settings.h"

using platform::GameObject;
using platform::Transform;
using platform::Vector3;

namespace {

// The part of a player template that draws the dinosaur: what its rig poses as the model, else a
// child called "Model".
Transform* VisualPart(GameObject& player) {
  if (auto* rig = player.GetComponent<PrimitiveRig>(); rig != nullptr && rig->model) {
    if (Transform* model = rig->model.Get(); model != &player.transform()) return model;
  }
  return player.transform().Find("Model");
}

}  // namespace

Transform& MenuDinoPreview::Socket() { return socket ? *socket.Get() : transform(); }

void MenuDinoPreview::Show(const DinoSettings* settings) {
  if (settings == shown_ && (settings == nullptr || model_)) return;
  if (GameObject* old = model_.Get()) platform::Destroy(*old);
  model_.Reset();
  shown_ = settings;
  if (settings == nullptr) return;
  GameObject* made = MakeModel(*settings, Socket());
  if (made == nullptr) return;
  made->transform().SetLocalPosition(Vector3(0.0f));
  made->transform().SetLocalEulerAngles(dinoRotation);
  made->transform().SetLocalScale(Vector3(dinoScale));
  model_.Reset(made);
}

GameObject* MenuDinoPreview::MakeModel(const DinoSettings& settings, Transform& parent) {
  if (const platform::Template* menuModel = settings.uiTemplate.Get()) {
    return &platform::Instantiate(*menuModel, &parent);
  }
  const platform::Template* player = settings.playerTemplate.Get();
  if (player == nullptr) return nullptr;
  // Built under an inactive holder, the player's body, triggers and logic never wake; only the
  // visual part moves out onto the stand, and the rest goes with the holder.
  GameObject& holder = GameObject::Create("PreviewBuild", &parent);
  holder.SetActive(false);
  GameObject& built = platform::Instantiate(*player, &holder.transform());
  Transform* visual = VisualPart(built);
  GameObject* model = nullptr;
  if (visual != nullptr) {
    visual->SetParent(&parent, false);
    visual->gameObject().SetName(settings.name);
    model = &visual->gameObject();
  }
  platform::Destroy(holder);
  return model;
}

void MenuDinoPreview::Update() {
  GameObject* model = model_.Get();
  if (model == nullptr || swayAngle == 0.0f || swayPeriod <= 0.0f) return;
  swayClock_ = std::fmod(swayClock_ + platform::Time::DeltaTime(), swayPeriod);
  const float sway = swayAngle * std::sin(2.0f * platform::Mathf::PI * swayClock_ / swayPeriod);
  model->transform().SetLocalEulerAngles(dinoRotation + Vector3(0.0f, sway, 0.0f));
}
