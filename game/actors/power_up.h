// Weapons the dinosaur mounts on its back from power-up crates: each keeps the enemies inside its
// range, turns its gun towards the first living one and fires volleys of player projectiles at it
// from every open socket. Upgrades open more sockets and raise damage and fire rate. The dinosaur
// creates, upgrades, updates and destroys them.
#pragma once

#include <vector>

#include "platform/core/core.h"
#include "template/game_controller.h"
#include "template/settings.h"
#include "template/timer.h"

namespace platform {
class Collider;
class SphereCollider;
}  // namespace platform

class BaseEnemy;

class BasePowerUp : public GameBehaviour {
public:
  // Extra parts and sockets that an upgrade level opens.
  struct UpgradeSettings {
    platform::Ref<platform::GameObject> visuals;          // shown from its level on
    platform::Ref<platform::Transform> projectileSocket;  // fires from its level on
    int upgradeUnlock = 1;                                // the level that opens it [>= 1]
  };

  platform::Ref<platform::Transform> projectileSocket;   // the first gun socket
  platform::Ref<platform::SphereCollider> areaOfAttack;  // targeting sphere; radius = range
  platform::Ref<platform::Transform> visuals;            // the turning gun model
  std::vector<UpgradeSettings> upgradeVisuals;

  const PowerUpStats* settings = nullptr;  // its kind's stats, set by whoever mounts it
  int powerUpLevel = 0;
  Timer fireTimer;

  PowerUpType Type() const { return settings != nullptr ? settings->type : PowerUpType::INVALID; }
  int PowerUpLevel() const { return powerUpLevel; }
  const std::vector<platform::Ref<platform::Transform>>& Sockets() const { return sockets; }
  // Volleys fired since it was mounted.
  int Volleys() const { return volleys_; }
  // The most of its shots that can be out of the pool at once: every socket of its top level
  // firing at its top rate, each shot flying its whole lifetime and then exploding.
  int PeakShotsInFlight() const;

  void Awake() override;
  void OnInitialize() override;
  BaseEnemy* GetCurrentEnemy();
  void HandleUpdate() override;
  virtual bool UpgradePowerUp();

  void OnTriggerEnter(platform::Collider& other) override;
  void OnTriggerExit(platform::Collider& other) override;

protected:
  // Sets the stats of `kind` from the game's power-up settings and starts the fire timer.
  void SetUpKind(PowerUpType kind);
  virtual void Fire();
  // The volley interval at the current level: one over the shots per second.
  float FireInterval() const;

  std::vector<platform::Ref<BaseEnemy>> enemies;  // in order of entry; one may be listed twice

private:
  std::vector<platform::Ref<platform::Transform>> sockets;
  int volleys_ = 0;
};

class MachinegunPowerUp : public BasePowerUp {
public:
  void OnInitialize() override;
  void HandleUpdate() override { BasePowerUp::HandleUpdate(); }
};

class RocketLauncherPowerUp : public BasePowerUp {
public:
  void OnInitialize() override;
  void HandleUpdate() override { BasePowerUp::HandleUpdate(); }
};
