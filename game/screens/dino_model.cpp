#include "game/screens/dino_model.h"

#include "game/effects/primitive_rig.h"
#include "platform/assets/assets.h"
#include "template/settings.h"

using platform::GameObject;
using platform::Transform;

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

GameObject* MakeDinoModel(const DinoSettings& settings, Transform& parent) {
  if (const platform::Template* menuModel = settings.uiTemplate.Get()) {
    return &platform::Instantiate(*menuModel, &parent);
  }
  const platform::Template* player = settings.playerTemplate.Get();
  if (player == nullptr) return nullptr;
  // Built under an inactive holder, the player's body, triggers and logic never wake; only the
  // visual part moves out, and the rest goes with the holder.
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
