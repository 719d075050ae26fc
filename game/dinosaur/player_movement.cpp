/*
 * Turns the joystick direction into the dinosaur's velocity, facing, run animation and camera lead
 * point. HandleMovement is the per-frame step: it reads the steering, compares it with the
 * direction and tilt kept from the previous call, and either pushes the body forward or starts a
 * release dash. StopMovement and RestartMovement freeze and free the same body around it.
 */
#include <algorithm>

#include "game/dinosaur/player.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"

using platform::Ref;
using platform::Transform;
using platform::Vector2;
using platform::Vector3;

// ---- movement -------------------------------------------------------------------------------

Vector2 Player::ReadSteering() const {
  if (auto* input = dynamic_cast<InputController*>(InputSystem())) return input->CurrentDirection();
  return Vector2(0.0f);
}

void Player::HandleMovement() {
  const CharacterSettings& s = settings();
  const DinoSettings& dino = Dino();
  if (IPlayerHud* hud = Hud()) {
    hud->SetSpecialMoveIndicator(specialMoveCooldown.IsDone() ? 1.0f : specialMoveCooldown.LerpValue());
  }
  timeWithoutBumps += platform::Time::DeltaTime();
  if (platform::Animator* a = animator.Get()) a->SetSpeed(GetAnimatorSpeed(dino, s, timeWithoutBumps));

  const Vector2 direction = ReadSteering();
  const float tilt = glm::length(direction);
  platform::Rigidbody* body = playerBody.Get();
  // Cleared on each call because the push below is added as a velocity change; without this, speed
  // would pile up frame after frame.
  if (body != nullptr) body->SetVelocity(Vector3(0.0f));
  HandleRunAnimation(tilt);

  if (tilt > 0.05f && !reduce) frontCameraDistance = std::min(1.0f, frontCameraDistance + s.cameraTurnStep);
  // The lead is a 0..1 fraction. A sharp turn sets reduce, which draws the lead back to 0 before
  // it may grow again; with a step of 0.25, a full lead takes four calls to withdraw.
  if (reduce) {
    frontCameraDistance = std::max(0.0f, frontCameraDistance - s.cameraTurnStep);
    if (frontCameraDistance == 0.0f) reduce = false;
  }
  const bool bothNonZero = glm::length(previousDirection) > 0.0f && tilt > 0.0f;
  const float turn = bothNonZero ? platform::Vec2::Angle(previousDirection, direction) : 0.0f;
  if (turn > s.suddenTurnLock && tilt > 0.05f) reduce = true;
  if (Transform* point = cameraPoint.Get()) {
    point->SetLocalPosition(Vector3(0.0f, 0.0f, s.cameraFrontPointMaxDistance * frontCameraDistance));
  }
  previousDirection = direction;

  const int level = GrowthLevel();
  const float speed = dashing ? s.GetDashSpeed(level) : GetWalkSpeed(dino, s, level, godMode, timeWithoutBumps);
  if (tilt < 0.0005f) {
    if (s.useAutoWalk) {
      HandleRunAnimation(1.0f);
      if (body != nullptr) body->AddForce(transform().forward() * speed, platform::ForceMode::VelocityChange);
    }
    // A release is an exact zero after a non-zero tilt. Dash clears the velocity itself, so it
    // replaces the auto-walk push instead of adding to it.
    if (tilt == 0.0f && previousMagnitude > 0.0f && dashCooldown.IsDone()) {
      dashIsSpecialMove = false;
      Dash();
    }
    previousMagnitude = tilt;
  } else {
    previousMagnitude = tilt;
    transform().SetRotation(platform::Quat::LookRotation(Vector3(direction.x, 0.0f, direction.y)));
    if (body != nullptr) body->AddForce(transform().forward() * speed, platform::ForceMode::VelocityChange);
  }
}

void Player::RestartMovement() {
  if (platform::Rigidbody* body = playerBody.Get()) body->SetIsKinematic(false);
  timeWithoutBumps = 0.0f;
}

void Player::StopMovement() {
  if (platform::Rigidbody* body = playerBody.Get()) {
    // Cleared before the body turns kinematic, since RestartMovement frees it without resetting
    // the velocity.
    body->SetVelocity(Vector3(0.0f));
    body->SetIsKinematic(true);
  }
}

void Player::FaceTowards(Vector3 position) {
  Vector3 to = position - transform().position();
  // Dropping the height keeps the dinosaur upright; a point straight above or below leaves the
  // rotation unchanged.
  to.y = 0.0f;
  if (glm::length(to) > 0.0f) transform().SetRotation(platform::Quat::LookRotation(to));
}
