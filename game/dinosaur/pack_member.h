// One of the small raptors the pack move summons: it hunts the enemy nearest to it inside the
// dinosaur's pack area, bites it to death on contact and eats it, runs back when it strays too
// far, and vanishes when its lifetime is over. Hidden members stay with the dinosaur and are
// reused by the next summon.
#pragma once

#include "framework/core/core.h"
#include "platform/core/core.h"
#include "template/game_controller.h"
#include "template/timer.h"

namespace platform {
class Animator;
class Collider;
class FeedbackPlayer;
class PathFollower;
class TargetFollower;
}  // namespace platform

class BaseEnemy;
class Player;

class PackMember : public GameBehaviour {
public:
  platform::Ref<platform::PathFollower> aiCore;
  platform::Ref<platform::TargetFollower> destinationSetter;
  platform::Ref<platform::FeedbackPlayer> spawn, despawn, eat;
  platform::Ref<platform::Animator> animator;
  const Korvel::AnimatorParameter attack{"isAttacking"};
  const Korvel::AnimatorParameter run{"isRunning"};
  platform::Ref<BaseEnemy> target;
  Timer lifetime;
  float damage = 2.0f;      // per second of contact
  bool dead = false;        // finished its vanish; ignores updates
  float hideTime = 0.7f;    // seconds between the vanish feedback and hiding [>= 0]
  float moveSpeed = 14.0f;  // world units per second of its path agent [> 0]

  void Awake() override;
  // The summon's set-up: the dinosaur is the parent, and the member restarts.
  void Initialize(Player& owner);
  void OnInitialize() override;
  void StartChase(BaseEnemy* newPrey);
  void HandleUpdate() override;
  void StartDeath();
  // Gone at once, without the vanish: hidden until the next summon.
  void Dismiss();
  // Takes up its feedback parts, once (the first summon does it otherwise).
  void TakeUpFeedbacks();
  bool IsDying() const { return dying_; }
  // Puts the member somewhere at once (the summon's circle, the catch-up behind the dinosaur).
  void PlaceAt(platform::Vector3 position);

  void FollowPlayer();
  void AttackTarget();
  void ChaseNextPrey();

  // Plays the spawn feedback a frame after the summon and hides the member once its vanish is
  // over: plain countdowns, so a summon starts no routine and allocates nothing.
  void Update() override;

  void OnTriggerEnter(platform::Collider& other) override;
  void OnTriggerStay(platform::Collider& other) override;
  void OnTriggerExit(platform::Collider& other) override;

private:
  void Die();
  Player* Owner() const { return owner_.Get(); }
  BaseEnemy* PreyOf(platform::Collider& other) const;

  platform::Ref<Player> owner_;
  bool dying_ = false;
  bool feedbacksTaken_ = false;
  int spawnInFrames_ = -1;  // frames until the spawn feedback plays; < 0: none pending
  float hideIn_ = 0.0f;     // seconds of the vanish left while dying
};
