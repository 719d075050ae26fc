/*
 * Shows a dinosaur model in a menu entry by filming it on a stage of its own into a texture.
 * Initialize moves the stage out, loads the model onto it, gives the texture to the camera and the
 * image, and frames the camera last, because framing needs the loaded model's bounds. Update then
 * sways the model, and the lock methods change the image's tint and the badge. stage_ ties the
 * detached stage to the entry for showing, hiding and destruction.
 */
#include "game/screens/ui_dino_entry.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/screens/dino_model.h"
#include "template/settings.h"

using platform::GameObject;
using platform::Transform;

namespace {

// Stages stand far below the town, one beside the other, so no camera of the game sees them and
// each entry's camera sees only its own model.
constexpr float kStageSpacing = 60.0f;
const platform::Vector3 kStageOrigin{-4000.0f, -2000.0f, -4000.0f};

void SetLayerRecursively(GameObject& object, int layer) {
  object.SetLayer(layer);
  for (Transform* child : object.transform().children()) SetLayerRecursively(child->gameObject(), layer);
}

// Points the camera at the model from its front three-quarter side, far enough to show it whole:
// the dinosaurs differ a lot in size, and one fixed shot would crop the big ones.
void Frame(platform::Camera& camera, GameObject& model) {
  std::vector<platform::Renderer*> parts;
  model.GetComponentsInChildren(parts, true);
  // Without renderers there are no bounds to frame, so the camera keeps its pose.
  if (parts.empty()) return;
  // The union starts from a real part, not from an empty box, which would pull the world origin
  // into the shot.
  platform::Bounds box = parts.front()->bounds();
  for (const platform::Renderer* r : parts) {
    const platform::Bounds b = r->bounds();
    box.Encapsulate(b.min());
    box.Encapsulate(b.max());
  }
  // Every corner of the model's box inside the view, with room for the model's sway.
  const platform::Vector3 toCamera = glm::normalize(platform::Vector3(0.55f, 0.35f, 1.0f));
  const platform::Vector3 forward = -toCamera;
  const platform::Vector3 right = glm::normalize(glm::cross(platform::Vector3(0.0f, 1.0f, 0.0f), forward));
  const platform::Vector3 up = glm::cross(forward, right);
  const float tanV = std::tan(glm::radians(camera.fieldOfView * 0.5f));
  // The lower limit on the aspect keeps tanH above zero for the division below.
  const float tanH = tanV * std::max(camera.aspect(), 0.1f);
  const float radius = glm::length(box.extents);
  // The least distance puts the near plane in front of the whole box, even when the corner tests
  // ask for less.
  float distance = camera.nearClipPlane + radius;
  for (int corner = 0; corner < 8; ++corner) {
    const platform::Vector3 sign((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f, (corner & 4) ? 1.0f : -1.0f);
    const platform::Vector3 offset = box.extents * sign;
    const float depth = glm::dot(offset, forward);
    // A corner fits when its height is at most (distance + depth) * tanV, so distance must reach
    // height / tanV - depth. With height 2, tanV 0.5 and depth -1 (a corner nearer the camera)
    // that gives 4 + 1 = 5. The next line does the same for the width.
    distance = std::max(distance, std::fabs(glm::dot(offset, up)) / tanV - depth);
    distance = std::max(distance, std::fabs(glm::dot(offset, right)) / tanH - depth);
  }
  distance *= 1.3f;
  camera.transform().SetPosition(box.center + toCamera * distance);
  camera.transform().SetRotation(platform::Quat::LookRotation(forward));
  camera.farClipPlane = distance + radius * 2.0f + 1.0f;
}

}  // namespace

Transform* UIDinoEntry::EntryTransform() const { return &const_cast<UIDinoEntry*>(this)->transform(); }

platform::RectTransform* UIDinoEntry::EntryRectTransform() const {
  return rectTransform ? rectTransform.Get() : GetComponent<platform::RectTransform>();
}

void UIDinoEntry::Initialize(GameBehaviour& parent, const DinoSettings* settings) {
  GameBehaviour::Initialize(parent);
  PlaceStage();
  Load(settings);
  GenerateRenderTexture();
  if (platform::Camera* c = cam.Get(); c != nullptr && dino) Frame(*c, *dino);
}

void UIDinoEntry::Update() {
  GameObject* model = dino.Get();
  if (model == nullptr || swayAngle == 0.0f || swayPeriod <= 0.0f) return;
  // Wrapping at one period keeps the clock small, so the sine stays exact however long the menu is
  // open. With 20 degrees and 6 seconds, a clock of 1.5 gives a sine of 1 and the full 20 degrees.
  swayClock_ = std::fmod(swayClock_ + platform::Time::DeltaTime(), swayPeriod);
  const float sway = swayAngle * std::sin(2.0f * platform::Mathf::PI * swayClock_ / swayPeriod);
  model->transform().SetLocalEulerAngles(dinoRotation + platform::Vector3(0.0f, sway, 0.0f));
}

void UIDinoEntry::PlaceStage() {
  Transform* s = socket.Get();
  // stage_ marks the move as done, so a repeated initialisation leaves the stage in its place.
  if (s == nullptr || stage_) return;
  // A socket directly under the entry serves as the stage itself: taking its parent would tear the
  // entry out of the menu.
  Transform* holder = s->parent() != nullptr && s->parent() != &transform() ? s->parent() : s;
  holder->SetParent(nullptr, false);
  // Siblings have different indices, so their stages do not overlap: index 2 stands at x = -4000 +
  // 2 * 60 = -3880.
  const float slot = static_cast<float>(transform().GetSiblingIndex());
  holder->SetPosition(kStageOrigin + platform::Vector3(slot * kStageSpacing, 0.0f, 0.0f));
  holder->SetRotation(platform::Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
  holder->SetLocalScale(platform::Vector3(1.0f));
  stage_.Reset(&holder->gameObject());
  SetLayerRecursively(holder->gameObject(), kPreviewLayer);
  // OnEnable and OnDisable skip an unset stage_, so the entry's present visibility is applied here
  // once.
  stage_->SetActive(isActiveAndEnabled());
  if (platform::Camera* c = cam.Get()) c->cullingMask = 1 << kPreviewLayer;
}

void UIDinoEntry::Load(const DinoSettings* settings) {
  Transform* s = socket.Get();
  if (s == nullptr) return;
  // The children are copied first, because destroying them may change the socket's own list during
  // the loop.
  std::vector<Transform*> old(s->children().begin(), s->children().end());
  for (Transform* child : old) platform::Destroy(child->gameObject());
  // Cleared before the early returns, so a failed load leaves no model for Update to turn or
  // Initialize to frame.
  dino.Reset();
  animator.Reset();
  if (settings == nullptr) return;
  GameObject* model = MakeDinoModel(*settings, *s);
  if (model == nullptr) return;
  model->transform().SetLocalPosition(platform::Vector3(0.0f));
  model->transform().SetLocalEulerAngles(dinoRotation);
  model->transform().SetLocalScale(platform::Vector3(1.0f) * dinoScale);
  SetLayerRecursively(*model, kPreviewLayer);
  dino.Reset(model);
  animator.Reset(model->GetComponentInChildren<platform::Animator>(true));
  // Lock picks its tint from this flag, so an entry has to be loaded before it is locked.
  isPlayable = settings->isUnlockable;
}

void UIDinoEntry::GenerateRenderTexture() {
  // A size of 0 becomes 1 pixel and 10000 becomes 8192.
  const int w = std::clamp(static_cast<int>(renderTextureSize.x), 1, 8192);
  const int h = std::clamp(static_cast<int>(renderTextureSize.y), 1, 8192);
  // Made once: a second initialisation keeps the texture of the first.
  if (!renderTexture) renderTexture = std::make_shared<platform::RenderTexture>(w, h, 1);
  if (platform::Camera* c = cam.Get()) c->targetTexture = renderTexture;
  if (platform::RawImage* image = renderTarget.Get()) {
    image->texture = platform::UiTexture::FromBackend(renderTexture->textureHandle(), w, h, "DinoEntry");
  }
}

void UIDinoEntry::Lock() {
  if (platform::RawImage* image = renderTarget.Get()) image->SetColor(isPlayable ? lockedColor : unplayableColor);
  if (GameObject* badge = lockedBadge.Get()) badge->SetActive(true);
}

void UIDinoEntry::Unlock() {
  if (platform::RawImage* image = renderTarget.Get()) image->SetColor(platform::Colors::White);
  if (GameObject* badge = lockedBadge.Get()) badge->SetActive(false);
}

void UIDinoEntry::DoUnlockAnimation() { routine = StartCoroutine(_Unlock()); }

platform::Routine UIDinoEntry::_Unlock() {
  co_await platform::WaitForSeconds{unlockTimer};
  // The trigger, the tint and the badge change in one step, so the model is no longer tinted when
  // its animation begins.
  Korvel::AnimatorExtension::SetTrigger(animator.Get(), unlockAnim);
  if (platform::RawImage* image = renderTarget.Get()) image->SetColor(platform::Colors::White);
  if (GameObject* badge = lockedBadge.Get()) badge->SetActive(false);
  co_await platform::WaitForSeconds{endTimer};
}

// The stage lives outside the entry's hierarchy, so it follows the entry's visibility by hand:
// a hidden menu films nothing.
void UIDinoEntry::OnEnable() {
  if (GameObject* s = stage_.Get()) s->SetActive(true);
}

void UIDinoEntry::OnDisable() {
  if (GameObject* s = stage_.Get()) s->SetActive(false);
}

void UIDinoEntry::OnDestroy() {
  // The stage was detached from the entry and would outlive it if it were not destroyed here.
  if (GameObject* s = stage_.Get()) platform::Destroy(*s);
}
