// The living things of the town: health and size tier, the kill credited once, burning, being
// eaten or thrown, roaming about their starting point, and restart to their placed state.
#pragma once

#include <cstdint>

#include "framework/core/core.h"
#include "game/actors/actor_credit.h"
#include "game/actors/consumable.h"
#include "platform/core/core.h"
#include "platform/render/render.h"
#include "template/game_controller.h"
#include "template/ranges.h"
#include "template/timer.h"

namespace platform {
class Animator;
class Template;
class Collider;
class Rigidbody;
class FeedbackPlayer;
class PathFollower;
class TargetFollower;
}  // namespace platform

class BaseEnemy : public GameBehaviour, public IConsumable, public IDestructable {
public:
  BaseEnemy();
  ~BaseEnemy() override;

  float health = 20.0f;
  int moveSpeed = 10;
  int sizeTier = 1;
  int healthGainedOnEat = 20;
  float detectionRange = 20.0f;
  int scoreOnDestroy = 20;
  float activeDistance = 70.0f;
  platform::Ref<platform::Collider> boxCollider;
  platform::Ref<platform::Transform> visuals;
  int thornsDamage = 10;
  float healthBarSizeIncrease = 1.0f;
  bool showHealthIcon = false;
  platform::MaterialPtr baseMat;
  platform::MaterialPtr highlightMat;
  platform::MaterialPtr redHighlightMat;
  platform::Ref<platform::MeshRenderer> mesh;
  platform::Ref<platform::SkinnedMeshRenderer> skinnedMesh;

  platform::Ref<platform::FeedbackPlayer> feedbackOnConsume;
  platform::Ref<platform::Transform> healthBarLocation;
  platform::Ref<platform::Component> outlinable;
  platform::Ref<platform::Transform> consumeAnchor;
  platform::Ref<platform::Animator> animator;
  const Korvel::AnimatorParameter walk{"isWalking"};
  const Korvel::AnimatorParameter run{"isRunning"};
  platform::Ref<YeetMe> yeetMe;
  platform::Ref<platform::Rigidbody> rBody;
  platform::Ref<platform::Collider> yeetCollider;
  platform::Ref<platform::TargetFollower> destinationSetter;
  platform::Ref<platform::PathFollower> aiPathing;

  bool alive = true;
  bool onFire = false;
  // Brought by a threat wave: the level leaves it to the threat controller at its next restart
  // instead of restoring it.
  bool spawned = false;
  // Put to sleep by the level (switched off far from the dinosaur); set by the level alone.
  bool asleep = false;
  // The template a threat wave made it from (null for placed enemies).
  const platform::Template* spawnTemplate = nullptr;
  platform::Ref<platform::FeedbackPlayer> burningFeedback;
  platform::Ref<platform::FeedbackPlayer> burningStopFeedback;

  // The contract.
  platform::Transform* Anchor() const override { return &transform(); }
  platform::Transform* Visuals() const override { return visuals.Get(); }
  platform::Transform* ConsumeAnchor() const override { return consumeAnchor.Get(); }
  bool CanBeConsumed() const override { return true; }
  bool IsOrganism() const override { return true; }
  float Health() const override { return health; }
  int ConsumableTier() const override { return sizeTier; }
  int ThornsDamage() const override { return thornsDamage; }
  bool CanBeDestroyed() const override { return true; }
  void OnDestruction() override {}

  void OnInitialize() override;
  void HandleUpdate() override;
  // Back to the placed state: full health, alive, not burning, at its starting point with its
  // rest pose, its body frozen, no bar, no routine running.
  virtual void Restart();
  // A kept enemy brought back by a threat wave at `at`: the restart's fresh state there, with a
  // new roaming pause as a newly made one draws.
  virtual void Respawn(platform::Vector3 at);
  // Switched off and kept under `keeper` until a wave brings it back; its bar goes back to the
  // manager.
  void PutAway(platform::Transform* keeper);
  void OnConsume() override;
  void TakeDamage(float damage, bool consumeDamage) override;
  void SetOnFlames(float damage, float dotInterval, float duration) override;
  void OnConsumableTargeted() override;
  void OnConsumableUntargeted() override;
  bool ChangeAIState(bool active) override;
  bool TryToYeet() override;

  void ChangeMat(bool highlight, bool canConsume);
  // The current dinosaur (null between runs).
  IPredator* Predator() const { return PredatorOf(*this); }

  // The health-bar manager attaches a bar while it shows one for this enemy.
  void SetHealthBar(IHealthBar* bar) { healthBar.Set(bar); }
  IHealthBar* HealthBar() const { return healthBar.Get(); }
  float MaxHealth() const { return maxHealth; }
  platform::Vector3 StartingPosition() const { return startingPosition; }

  // Whether its own update showed or hid its model (by the art settings' render box) this frame
  // or the last: the level leaves such an enemy's model alone.
  bool ShowsItsOwnModel(std::int64_t frame) const { return frame - modelFrame_ <= 1; }

  // Fills the references a template left empty from the object's own parts, once; a keeper
  // calls it when it makes the enemy so that bringing it out later searches nothing.
  void ResolveParts();

protected:
  bool CanCompute();
  // The base update for an update that already found CanCompute true this frame: the second
  // look would find the same.
  void HandleComputedUpdate();
  void SetWalking();
  void SetRunning();
  platform::Routine _Hide();
  // A newly made enemy's roaming pause, drawn at its initialisation and again at each respawn.
  virtual void ResetRoaming();

  float maxHealth = 20.0f;
  platform::Vector3 startingPosition{0.0f};
  float roamingDistance = 7.0f;
  Timer roamingTimer{1.0f, true};
  MinMaxFloat roamTime{0.5f, 1.5f};
  bool standInPlace = true;
  ActorHealthBar healthBar;

private:
  bool CanYeet() const { return static_cast<bool>(yeetMe); }
  void StopBurning();
  void Burn();  // the fire's damage while it burns
  void Roam();  // the roaming pause and the next roaming point

  Timer fireDotInterval;
  Timer fireDotDuration;
  float fireDamage = 0.0f;
  bool partsResolved_ = false;
  std::int64_t modelFrame_ = -2;  // the frame CanCompute last decided the model in
};
