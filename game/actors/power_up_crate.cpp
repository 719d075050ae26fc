/*
 * Rolls a weapon kind for the crate, shows the matching model and passes the kind on at contact.
 * SetUp does the roll for both OnInitialize and Restart, leaving powerUpType and activeVisuals for
 * the frame update and the trigger to read. OnInitialize also has the rack plan its weapons ahead
 * of play. closeEnough holds the last lit state, so HandleUpdate swaps the material only when the
 * dinosaur crosses highlightDistance.
 */
#include "game/actors/power_up_crate.h"

#include <algorithm>

#include "game/actors/power_up.h"
#include "platform/physics/physics.h"

namespace {
// The dinosaur's collision layer: only it opens crates.
constexpr int kDinosaurLayer = 8;
}  // namespace

void PowerUpCrate::Awake() {
  // A collider already on the object is kept with its own size and layers; the box is only a
  // fallback.
  if (GetComponent<platform::Collider>() == nullptr) {
    auto& box = gameObject().AddComponent<platform::BoxCollider>();
    box.SetIsTrigger(true);
    box.SetSize(platform::Vector3(2.4f, 2.4f, 2.4f));
    // Half the box's height, so it spans 0 to 2.4 above the crate's origin.
    box.SetCenter(platform::Vector3(0.0f, 1.2f, 0.0f));
    box.SetTriggerLayers(1 << kDinosaurLayer);
  }
  if (!baseMat) baseMat = platform::Material::Create(baseColor, "Crate");
  if (!highlightMat) highlightMat = platform::Material::Create(highlightColor, "CrateHighlight");
}

void PowerUpCrate::OnInitialize() {
  SetUp();
  // The weapons a crate can mount, for as many slots as any dinosaur has, with their shots, are
  // made between gameplay frames.
  const GameSettings& game = GetGameSettings();
  if (!game.powerUps) return;
  int slots = 0;
  for (int i = 0; i < game.DinosAvailable(); ++i) {
    if (const DinoSettings* dino = game.GetDinoSettings(i)) slots = std::max(slots, dino->maxPowerUps);
  }
  PowerUpRack::Instance().Prepare(*game.powerUps, slots);
}

void PowerUpCrate::Restart() {
  // SetUp goes first because it looks up the mesh that ChangeMat needs; without a mesh ChangeMat
  // does nothing.
  SetUp();
  ChangeMat(false);
  closeEnough = false;
  gameObject().SetActive(true);
}

void PowerUpCrate::SetUp() {
  const GameSettings& game = GetGameSettings();
  powerUpType = game.powerUps ? game.powerUps->GetRandomPowerUp() : PowerUpType::INVALID;
  activeVisuals.Reset();
  for (const VisualType& entry : visuals) {
    platform::GameObject* model = entry.visuals.Get();
    if (model == nullptr) continue;
    const bool held = entry.type == powerUpType;
    model->SetActive(held);
    if (held) activeVisuals.Reset(model);
  }
  if (!mesh) mesh.Reset(GetComponentInChildren<platform::MeshRenderer>(true));
}

void PowerUpCrate::HandleUpdate() {
  if (platform::GameObject* model = activeVisuals.Get()) {
    // Degrees per second, so the spin looks the same at any frame rate.
    model->transform().Rotate(platform::Vector3(0.0f, spinSpeed * platform::Time::DeltaTime(), 0.0f));
  }
  bool highlight = false;
  if (IRun* run = RunOf(*this)) {
    if (IPredator* dino = run->Predator()) {
      highlight = glm::distance(dino->PredatorTransform().position(), transform().position()) < highlightDistance;
    }
  }
  if (highlight != closeEnough) ChangeMat(highlight);
  closeEnough = highlight;
}

void PowerUpCrate::FallAsleep() {
  if (closeEnough) ChangeMat(false);
  // Cleared together with the material, so a crate that wakes beside the dinosaur sees a change
  // and lights up again.
  closeEnough = false;
}

void PowerUpCrate::ChangeMat(bool highlight) {
  if (platform::MeshRenderer* renderer = mesh.Get()) renderer->SetSharedMaterial(highlight ? highlightMat : baseMat);
}

void PowerUpCrate::OnTriggerEnter(platform::Collider& other) {
  // The layer may sit on the collider or on the rigidbody it belongs to, so a body part on another
  // layer still counts.
  if (other.gameObject().layer() != kDinosaurLayer &&
      (other.attachedRigidbody() == nullptr || other.attachedRigidbody()->gameObject().layer() != kDinosaurLayer))
    return;
  IPredator* dino = other.gameObject().GetComponentInParent<IPredator>();
  // A crate already switched off gives nothing, so a second contact cannot hand out its weapon
  // again.
  if (dino == nullptr || !gameObject().activeSelf()) return;
  dino->ObtainPowerUp(powerUpType);
  gameObject().SetActive(false);
}
