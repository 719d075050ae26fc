// The town's people and animals: prey that wanders about, flees from a dinosaur big enough to
// eat it and, when it is itself too big to be eaten and set up to, chases the dinosaur for a
// while and hurts it by contact.
#pragma once

#include "game/actors/base_enemy.h"

class BaseCivilian : public BaseEnemy {
public:
  enum class CivilianState : int { INVALID = 0, Idle = 1, RunningAway = 2, ChaseEnemy = 3 };

  float runAwayDistance = 50.0f;
  float runAwayPointTolerance = 2.0f;
  float chaseDuration = 5.0f;
  bool chaseIfBiggerSize = false;

  void OnInitialize() override;
  void HandleUpdate() override;
  void Restart() override;
  void HandleChase();

  void OnCollisionEnter(const platform::Collision& collision) override;
  void OnCollisionExit(const platform::Collision& collision) override;

  CivilianState State() const { return state; }
  platform::Vector3 Destination() const { return destination; }

private:
  void HandleIdle();
  void HandleRunAway();

  CivilianState state = CivilianState::Idle;
  platform::Vector3 destination{0.0f};
  platform::Vector3 initialSize{1.0f};
  Timer chaseTimer;
};
