// Weapons the dinosaur mounts on its back from power-up crates: each keeps the enemies inside its
// range, turns its gun towards the first living one and fires volleys of player projectiles at it
// from every open socket. Upgrades open more sockets and raise damage and fire rate. The dinosaur
// mounts, upgrades and updates them; the rack keeps them while no dinosaur carries them.
#pragma once

#include <vector>

#include "platform/core/core.h"
#include "template/game_controller.h"
#include "template/settings.h"
#include "template/timer.h"

namespace platform {
class Collider;
class SphereCollider;
class Template;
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
  // Room in its sights for `population` enemies at once, so a crowd never grows the list.
  void ReserveSights(std::size_t population) {
    if (enemies.capacity() < population) enemies.reserve(population);
  }

  void Awake() override;
  // At every mount: level 0, no volley yet, nobody in its sights, the upgrade parts shut.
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
  friend class PowerUpRack;
  std::vector<platform::Ref<platform::Transform>> sockets;
  int volleys_ = 0;
  const platform::Template* rackKind_ = nullptr;  // the template the rack made it from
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

// Weapons waiting for a mount, switched off, per template: a swapped-out weapon or one taken off
// at a restart comes back here, and between gameplay frames the rack tops each kind up to the
// slots a dinosaur can have (counting the ones mounted now), with the shots they can have in the air reserved in the
// projectile pool. A crate taken in play then makes nothing. One per scene, made on first use.
class PowerUpRack : public platform::Component {
public:
  static PowerUpRack& Instance();

  // Plans for `slots` weapons of every kind the settings list (idempotent for the same figures).
  void Prepare(const PowerUpSettings& powerUps, int slots);
  // A waiting weapon of that template, switched on and set to `stats`, or a newly made one when
  // none waits; null when the template has no weapon on its root.
  BasePowerUp* Take(const platform::Template& tmpl, const PowerUpStats& stats);
  // Switched off and kept for the next mount of its kind.
  void Return(BasePowerUp& weapon);
  // Room in the sights of every weapon it keeps, and of those it makes later, for `population`
  // enemies at once (the town's figure), so that a mount never grows them.
  void ReserveSights(std::size_t population);
  // Weapons of that template waiting / made since the rack was made.
  int WaitingOf(const platform::Template& tmpl) const;
  int MadeOf(const platform::Template& tmpl) const;
  // Outside Gameplay frames, makes up to kMadePerFrame of the weapons still missing.
  void Update() override;
  static constexpr int kMadePerFrame = 1;

private:
  struct Kind {
    const platform::Template* tmpl = nullptr;
    const PowerUpStats* stats = nullptr;
    std::vector<platform::Ref<BasePowerUp>> waiting;
    int made = 0;
    bool shotsReserved = false;
    // Every weapon it made that still exists, waiting or mounted: mounted ones come back.
    std::vector<platform::Ref<BasePowerUp>> kept;
  };
  Kind* KindOf(const platform::Template& tmpl);
  BasePowerUp* Make(Kind& kind);
  // Its weapons that still exist; the ones gone with their dinosaur are forgotten.
  static int Existing(Kind& kind);

  std::vector<Kind> kinds_;
  int slots_ = 0;
  std::size_t sights_ = 0;
};
