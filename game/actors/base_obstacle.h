// The breakable things of the town (cars, booths, fences): they take damage with a health bar
// and debris puffs, break at zero health, and when finished off vanish, heal the dinosaur and
// credit score, once per life.
#pragma once

#include <vector>

#include "game/actors/actor_credit.h"
#include "game/actors/consumable.h"
#include "platform/core/core.h"
#include "platform/render/render.h"
#include "template/game_controller.h"
#include "template/timer.h"

namespace platform {
class FeedbackPlayer;
class ParticleSystem;
}  // namespace platform

// Health, fire and the consumed state are separate: zero health marks the obstacle broken, and
// OnConsume marks it consumed. Restart clears all three for a new life.
class BaseObstacle : public GameBehaviour, public IConsumable, public IDestructable {
public:
  BaseObstacle();
  ~BaseObstacle() override;

  // The placed value, recorded at initialisation; OnConsume clears it and Restart brings it back.
  bool canBeDestroyed = true;
  bool healsOnDestroy = true;
  bool canRespawn = false;
  // Read once, when OnInitialize builds the respawn timer, so a later change has no effect on that
  // timer.
  float respawnTime = 3.0f;
  // Current health; its value at initialisation becomes the maximum. TakeDamage keeps it from
  // staying below 0.
  float health = 50.0f;
  int sizeTier = 1;
  int healthGainedOnDestroyed = 50;
  int scoreOnDestroy = 20;
  float healthBarSizeIncrease = 0.2f;
  platform::Ref<platform::Transform> visuals;
  int thornsDamage = 10;
  platform::Ref<platform::FeedbackPlayer> feedbackOnConsume;
  platform::Ref<platform::ParticleSystem> explosionParticles;
  // Places where a debris puff can appear, one picked at random per puff. Left empty, it gets the
  // obstacle's own transform if there are particles.
  std::vector<platform::Ref<platform::Transform>> explosionPositions;
  platform::MaterialPtr baseMat;
  platform::MaterialPtr highlightMat;
  // Shown on a targeted obstacle that can't be eaten; made from baseMat when left empty.
  platform::MaterialPtr redHighlightMat;
  platform::Ref<platform::MeshRenderer> mesh;
  platform::Ref<platform::Transform> healthBarLocation;
  bool showHealthIcon = false;
  platform::Ref<platform::Component> outlinable;
  bool onFire = false;
  platform::Ref<platform::FeedbackPlayer> burningFeedback;
  platform::Ref<YeetMe> yeetMe;

  // The contract.
  platform::Transform* Anchor() const override { return &transform(); }
  platform::Transform* Visuals() const override { return visuals.Get(); }
  platform::Transform* ConsumeAnchor() const override { return nullptr; }
  bool CanBeConsumed() const override { return canBeConsumed; }
  bool IsOrganism() const override { return false; }
  float Health() const override { return health; }
  int ConsumableTier() const override { return sizeTier; }
  int ThornsDamage() const override { return thornsDamage; }
  bool CanBeDestroyed() const override { return canBeDestroyed; }
  bool ChangeAIState(bool /*active*/) override { return false; }
  bool TryToYeet() override;

  void OnInitialize() override;
  // The respawn check; the level does not drive it during a run.
  void HandleUpdate() override;
  void OnConsume() override;
  void TakeDamage(float damage, bool consumeDamage) override;
  void OnDestruction() override;
  void OnConsumableTargeted() override;
  void OnConsumableUntargeted() override;
  void SetOnFlames(float damage, float dotInterval, float duration) override;

  // Ends a running fire and restores the health and destroyable flag recorded by OnInitialize,
  // which must have run first.
  void Restart();
  void ChangeMat(bool highlight, bool canConsume);
  IPredator* Predator() const { return PredatorOf(*this); }

  bool Consumed() const { return consumed; }
  float MaxHealth() const { return maxHealth; }
  IHealthBar* HealthBar() const { return healthBar.Get(); }

private:
  bool CanYeet() const { return static_cast<bool>(yeetMe); }
  void ResolveParts();
  void StopFire();
  platform::Routine _OnFlames();

  bool canBeConsumed = true;
  // Set at the start of OnConsume and cleared by Restart, so the credit is given once per life.
  bool consumed = false;
  ActorHealthBar healthBar;
  float maxHealth = 50.0f;
  bool baseCanBeDestroyed = true;
  // Spaces the debris puffs: hits that come before it is done still do damage but show no puff.
  Timer explosionProgression{0.8f, true};
  Timer respawnTimer;
  float fireDotInterval = 0.0f;
  float fireDotDuration = 0.0f;
  float fireDamage = 0.0f;
  // Held while the burn routine runs; StopFire does nothing when it is empty.
  platform::Coroutine fire;
  // Seconds burned so far, compared with fireDotDuration.
  float duration = 0.0f;
  // Seconds since the last burn tick; back to zero after each one.
  float dot = 0.0f;
};
