/*
 * Runs a small state machine on top of BaseEnemy: a civilian roams while idle and, once the
 * dinosaur is within detectionRange, runs to a point directly away from it or chases it, depending
 * on size. The states switch the path and target followers on or off and give them destinations;
 * the followers do the moving. Flight and chase both end in Idle, where a later update judges the
 * distance anew.
 */
#include "game/actors/base_civilian.h"

#include "platform/nav/nav.h"
#include "platform/physics/physics.h"

using platform::Vector3;

// The base goes first, because its ResolveParts finds the followers and the animator used here.
void BaseCivilian::OnInitialize() {
  BaseEnemy::OnInitialize();
  if (platform::TargetFollower* target = destinationSetter.Get()) target->SetEnabled(false);
  if (platform::PathFollower* path = aiPathing.Get()) path->SetEnabled(false);
  initialSize = transform().localScale();
  SetWalking();
}

// The base clears the walk pose, so SetWalking has to come after it.
void BaseCivilian::Restart() {
  BaseEnemy::Restart();
  if (platform::PathFollower* path = aiPathing.Get()) path->SetEnabled(false);
  if (platform::TargetFollower* target = destinationSetter.Get()) target->SetEnabled(false);
  state = CivilianState::Idle;
  transform().SetLocalScale(initialSize);
  SetWalking();
}

// CanCompute also shows or hides the model by distance, so it has to run before the check on
// visuals.
void BaseCivilian::HandleUpdate() {
  if (!alive || !CanCompute()) return;
  if (platform::Transform* v = visuals.Get()) {
    if (!v->gameObject().activeInHierarchy()) return;
  }
  switch (state) {
    case CivilianState::INVALID:
      break;
    case CivilianState::Idle:
      HandleComputedUpdate();
      // Burning can have killed it inside the base update.
      if (alive) HandleIdle();
      break;
    case CivilianState::RunningAway:
      HandleRunAway();
      break;
    case CivilianState::ChaseEnemy:
      HandleChase();
      break;
  }
}

// With a sizeTier of 3, a dinosaur of size 2 is chased if chaseIfBiggerSize is set; one of size 3
// can eat the civilian, which flees.
void BaseCivilian::HandleIdle() {
  IPredator* predator = Predator();
  if (predator == nullptr) return;
  const Vector3 dino = predator->PredatorTransform().position();
  const Vector3 self = transform().position();
  if (!(glm::distance(dino, self) < detectionRange)) return;
  platform::PathFollower* path = aiPathing.Get();
  if (path != nullptr) path->SetEnabled(true);
  if (predator->CurrentSize() < sizeTier) {
    if (!chaseIfBiggerSize) return;
    if (platform::TargetFollower* target = destinationSetter.Get()) {
      target->target.Reset(&predator->PredatorTransform());
      target->SetEnabled(true);
    }
    if (path != nullptr) {
      path->SetDestination(dino);
      path->SearchPath();
    }
    chaseTimer = Timer(chaseDuration);
    chaseTimer.Start();
    state = CivilianState::ChaseEnemy;
  } else {
    // With the civilian at (10, 0, 0) and the dinosaur at (7, 2, 4), away becomes (3, 0, -4), then
    // (0.6, 0, -0.8), and the default 50 units give the destination (40, 0, -40).
    Vector3 away = self - dino;
    away.y = 0.0f;
    // Standing right on the dinosaur there is no "away"; any direction will do.
    away = glm::length(away) > 1e-4f ? glm::normalize(away) : Vector3(1.0f, 0.0f, 0.0f);
    destination = self + away * runAwayDistance;
    if (path != nullptr) {
      path->SetDestination(destination);
      path->SearchPath();
    }
    state = CivilianState::RunningAway;
  }
  SetRunning();
}

void BaseCivilian::HandleRunAway() {
  const Vector3 self = transform().position();
  bool arrived = glm::distance(destination, self) < runAwayPointTolerance;
  // The flight point may lie off the graph (inside a building, past the town's edge); the
  // follower then ends at the nearest reachable point and would wait there for ever.
  platform::PathFollower* path = aiPathing.Get();
  if (!arrived && path != nullptr && path->hasPath() && path->reachedEndOfPath() && !path->reachedDestination()) {
    arrived = true;
  }
  if (!arrived) return;
  state = CivilianState::Idle;
  if (path != nullptr) path->SetDestination(self);
  SetWalking();
}

// Distance is looked at only when the timer runs out: at the default 5 seconds, a dinosaur that
// gets away is still chased for up to that long.
void BaseCivilian::HandleChase() {
  if (!chaseTimer.IsDone()) return;
  IPredator* predator = Predator();
  if (predator != nullptr &&
      glm::distance(predator->PredatorTransform().position(), transform().position()) < detectionRange) {
    chaseTimer.Start();
    return;
  }
  if (platform::TargetFollower* target = destinationSetter.Get()) target->SetEnabled(false);
  state = CivilianState::Idle;
  if (platform::PathFollower* path = aiPathing.Get()) {
    path->SetDestination(transform().position());
    path->SearchPath();
  }
  SetWalking();
}

namespace {
// The collider that was hit may sit on a child object, so the owner of the rigid body is asked as
// well.
bool IsDinosaur(const platform::Collision& collision) {
  platform::GameObject* other = collision.gameObject();
  if (other == nullptr) return false;
  if (other->GetComponent<IPredator>() != nullptr) return true;
  platform::Rigidbody* body = collision.rigidbody();
  return body != nullptr && body->gameObject().GetComponent<IPredator>() != nullptr;
}
}  // namespace

// Touching the dinosaur halts the chaser without ending the chase: the state stays ChaseEnemy, and
// OnCollisionExit sets it moving again.
void BaseCivilian::OnCollisionEnter(const platform::Collision& collision) {
  if (state != CivilianState::ChaseEnemy || !IsDinosaur(collision)) return;
  if (platform::TargetFollower* target = destinationSetter.Get()) target->SetEnabled(false);
  if (platform::PathFollower* path = aiPathing.Get()) path->SetEnabled(false);
}

void BaseCivilian::OnCollisionExit(const platform::Collision& collision) {
  if (state != CivilianState::ChaseEnemy || !IsDinosaur(collision)) return;
  if (platform::PathFollower* path = aiPathing.Get()) path->SetEnabled(true);
  if (platform::TargetFollower* target = destinationSetter.Get()) {
    target->SetEnabled(true);
    if (IPredator* predator = Predator()) target->target.Reset(&predator->PredatorTransform());
  }
}
