// What the things of a run tell each other without knowing each other's classes: the dinosaur
// bites and eats whatever is consumable, actors credit their kill to the run and the dinosaur,
// and anything that hurts the dinosaur reports the hit. Actors, the dinosaur and the run each
// include this header; none of them includes another's to make these calls.
#pragma once

#include "platform/core/core.h"
#include "template/game_controller.h"
#include "template/settings.h"

// Everything that can be bitten, eaten, burnt or thrown.
class IConsumable {
public:
  virtual ~IConsumable() = default;
  virtual platform::Transform* Anchor() const = 0;
  virtual platform::Transform* Visuals() const = 0;
  // Null: not carried in the mouth.
  virtual platform::Transform* ConsumeAnchor() const = 0;
  virtual bool CanBeConsumed() const = 0;
  virtual bool IsOrganism() const = 0;
  virtual float Health() const = 0;
  virtual int ConsumableTier() const = 0;
  virtual int ThornsDamage() const = 0;
  virtual void TakeDamage(float damage, bool consumeDamage) = 0;
  virtual void OnConsume() = 0;
  virtual void SetOnFlames(float damage, float dotInterval, float duration) = 0;
  virtual void OnConsumableTargeted() = 0;
  virtual void OnConsumableUntargeted() = 0;
  virtual bool ChangeAIState(bool active) = 0;
  virtual bool TryToYeet() = 0;
};

class IDestructable {
public:
  virtual ~IDestructable() = default;
  virtual bool CanBeDestroyed() const = 0;
  virtual void OnDestruction() = 0;
};

// The size rule: a dinosaur of `dinoSize` may eat, bite, dash through or collide-kill it.
inline bool CanEat(int dinoSize, const IConsumable& consumable) { return consumable.ConsumableTier() <= dinoSize; }

using ConsumableEvent = platform::Event<IConsumable*>;

// What took the dinosaur's health: hunger ticks, bumping into something too big, enemy fire.
enum class DamageCause : int { Hunger = 0, Contact = 1, Projectile = 2 };
inline constexpr int kDamageCauseCount = 3;
// "hunger", "contact", "projectile"
inline const char* DamageCauseName(DamageCause cause) {
  switch (cause) {
    case DamageCause::Hunger:
      return "hunger";
    case DamageCause::Projectile:
      return "projectile";
    case DamageCause::Contact:
      break;
  }
  return "contact";
}

// The dinosaur as its prey and its attackers see it.
class IPredator {
public:
  virtual ~IPredator() = default;
  virtual platform::Transform& PredatorTransform() = 0;
  // The size tier it may eat up to.
  virtual int CurrentSize() const = 0;
  // Kill credit: one call per actor finished off by the dinosaur or its weapons.
  virtual void IncreaseKillCount() = 0;
  virtual void RegainHealth(int amount) = 0;
  // Hit reporting: a hit that hurts, with the dinosaur's damage feedback.
  virtual void LoseHealth(int amount, DamageCause cause = DamageCause::Contact) = 0;
  // A target that died stops being bitten.
  virtual void RemoveTarget(IConsumable* destroyedTarget) = 0;
  // A power-up crate was walked into: mount, upgrade or swap a weapon of that kind.
  virtual void ObtainPowerUp(PowerUpType type) = 0;
};

// A power-up crate as the level sees it.
class IPowerUpCrate {
public:
  virtual ~IPowerUpCrate() = default;
  // Set up again with a new random kind, shown (every level restart).
  virtual void Restart() = 0;
  // Every frame of Gameplay while the crate is awake (its place in the active region or a
  // neighbour, or no region active).
  virtual void HandleUpdate() = 0;
  // When the dinosaur's region leaves it beyond the neighbours: until it wakes it is not updated.
  virtual void FallAsleep() {}
};

// Anything the run updates once per frame in every run state (the enemy health bars).
class IRunUpdatable {
public:
  virtual ~IRunUpdatable() = default;
  virtual void HandleUpdate() = 0;
};

// The run as the things inside it see it.
class IRun {
public:
  virtual ~IRun() = default;
  // Null between runs.
  virtual IPredator* Predator() const = 0;
  // The current level's root, which actors return under when they restart; null before a level.
  virtual platform::Transform* LevelRoot() const = 0;
  // Where the dinosaur starts in the current level; null when the level names none.
  virtual platform::Transform* SpawnPoint() const = 0;
  // Score credit: adds `score` to the run and shows `shown` at `at` (a health icon when `healthIcon`).
  virtual void CreditScore(int score, platform::Vector3 at, int shown, bool healthIcon) = 0;
  // The health-bar manager (an IHealthBarPool of the actors' room); null when the run has none.
  virtual platform::Component* HealthBars() const = 0;
  virtual void HideSizeInPosition(IConsumable* consumable) = 0;
  virtual int GrowthLevel() const = 0;
  virtual float ProgressToNextLevel() const = 0;
  // Shows `fraction` (0..1) on the HUD's score bar; skipped without a HUD.
  virtual void ShowScoreBar(float fraction) = 0;

  struct Totals {
    int score = 0;
    float durationSeconds = 0.0f;
    int abilityActivations = 0;
    int rushes = 0;
  };
  virtual Totals RunTotals() const = 0;
};

// The run a behaviour belongs to; null outside a run (menus, tests without a gameplay controller).
inline IRun* RunOf(const GameBehaviour& behaviour) { return platform::ComponentCast<IRun>(behaviour.Gameplay()); }
