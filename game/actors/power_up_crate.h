// A crate lying in the town with a random power-up inside: it spins its model, lights up while
// the dinosaur is near, and hands its kind to the dinosaur that walks into it. It comes back with
// a new kind at the next level restart.
#pragma once

#include <vector>

#include "game/contracts/contracts.h"
#include "platform/core/core.h"
#include "platform/render/render.h"
#include "template/game_controller.h"
#include "template/settings.h"

namespace platform {
class Collider;
}  // namespace platform

class PowerUpCrate : public GameBehaviour, public IPowerUpCrate {
public:
  struct VisualType {
    platform::Ref<platform::GameObject> visuals;
    PowerUpType type = PowerUpType::INVALID;
  };

  PowerUpType powerUpType = PowerUpType::INVALID;
  std::vector<VisualType> visuals;
  platform::MaterialPtr highlightMat;
  platform::MaterialPtr baseMat;
  platform::Ref<platform::MeshRenderer> mesh;
  float highlightDistance = 40.0f;                          // world units [>= 0]
  float spinSpeed = 60.0f;                                  // degrees per second about the model's up axis
  platform::Color baseColor{0.62f, 0.42f, 0.2f, 1.0f};      // the crate's own material when none is set
  platform::Color highlightColor{1.0f, 0.85f, 0.3f, 1.0f};  // its highlight when none is set

  void Awake() override;
  void OnInitialize() override;
  void Restart() override;
  void HandleUpdate() override;
  // Asleep, a crate stands still and unlit: the dinosaur is a region away.
  void FallAsleep() override;
  void ChangeMat(bool highlight);
  void OnTriggerEnter(platform::Collider& other) override;

  bool Highlighted() const { return closeEnough; }
  platform::GameObject* ActiveVisuals() const { return activeVisuals.Get(); }

private:
  void SetUp();

  platform::Ref<platform::GameObject> activeVisuals;
  bool closeEnough = false;
};
