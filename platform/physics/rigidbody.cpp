/*
 * Keeps a body's settings in the component and hands simulation to the shared world. Setters store
 * a value and then call BodySettingsChanged so the world picks it up, while velocity, pose, force
 * and sleep calls go straight to the world. A non-null state_ marks a body that the world holds,
 * and made_ balances the world's count of created bodies.
 */
#include <cmath>
#include <stdexcept>

#include "platform/physics/physics.h"
#include "platform/physics/world.h"

namespace platform {

namespace {
physics_detail::World& W() { return physics_detail::World::Get(); }

// The finite test is needed for NaN, which would pass the range test because NaN < 0 is false.
// Throwing here leaves the caller's field at its old value.
float CheckNonNegative(float value, const char* what) {
  if (!std::isfinite(value) || value < 0.0f) throw std::invalid_argument(what);
  return value;
}
}  // namespace

// Disable, destroy and destruction can follow one another, so each checks state_ before asking for
// removal.
Rigidbody::~Rigidbody() {
  if (state_ != nullptr) W().RemoveBody(*this);
}

void Rigidbody::Awake() {
  made_ = true;
  W().BodyMade();
}
void Rigidbody::OnEnable() { W().AddBody(*this); }
void Rigidbody::OnDisable() {
  if (state_ != nullptr) W().RemoveBody(*this);
}
void Rigidbody::OnDestroy() {
  // Clearing made_ pairs each BodyMade with one BodyGone, even if OnDestroy runs without Awake or
  // runs twice.
  if (made_) W().BodyGone();
  made_ = false;
  if (state_ != nullptr) W().RemoveBody(*this);
}

void Rigidbody::SetMass(float value) {
  if (!std::isfinite(value) || value <= 0.0f) throw std::invalid_argument("Rigidbody::SetMass: mass must be > 0");
  mass_ = value;
  W().BodySettingsChanged(*this);
}

void Rigidbody::SetIsKinematic(bool value) {
  if (isKinematic_ == value) return;
  isKinematic_ = value;
  W().BodySettingsChanged(*this);
}

void Rigidbody::SetUseGravity(bool value) {
  if (useGravity_ == value) return;
  useGravity_ = value;
  W().BodySettingsChanged(*this);
}

void Rigidbody::SetDrag(float value) {
  drag_ = CheckNonNegative(value, "Rigidbody::SetDrag: drag must be >= 0");
  W().BodySettingsChanged(*this);
}

void Rigidbody::SetAngularDrag(float value) {
  angularDrag_ = CheckNonNegative(value, "Rigidbody::SetAngularDrag: angular drag must be >= 0");
  W().BodySettingsChanged(*this);
}

void Rigidbody::SetConstraints(std::uint32_t value) {
  // Drops bits that are not freeze flags: FreezeAll is 126 (bits 1 to 6), so 255 is stored as 126.
  constraints_ = value & FreezeAll;
  W().BodySettingsChanged(*this);
}

void Rigidbody::SetFreezeRotation(bool value) {
  // Position freezes survive either way: with FreezePositionX (2) set, true gives 2 | 112 = 114
  // and false returns it to 2.
  SetConstraints(value ? (constraints_ | FreezeRotation)
                       : (constraints_ & ~static_cast<std::uint32_t>(FreezeRotation)));
}

void Rigidbody::SetDetectCollisions(bool value) {
  if (detectCollisions_ == value) return;
  detectCollisions_ = value;
  W().BodySettingsChanged(*this);
}

Vector3 Rigidbody::velocity() const { return W().Velocity(*this); }
void Rigidbody::SetVelocity(Vector3 value) { W().SetVelocity(*this, value); }
Vector3 Rigidbody::angularVelocity() const { return W().AngularVelocity(*this); }
void Rigidbody::SetAngularVelocity(Vector3 value) { W().SetAngularVelocity(*this, value); }
Vector3 Rigidbody::position() const { return W().Position(*this); }
Quaternion Rigidbody::rotation() const { return W().Rotation(*this); }
void Rigidbody::MovePosition(Vector3 position) { W().MovePosition(*this, position); }
void Rigidbody::MoveRotation(Quaternion rotation) { W().MoveRotation(*this, rotation); }

void Rigidbody::AddForce(Vector3 force, ForceMode mode) { W().AddForce(*this, force, mode); }
// Turns the local vector into world axes by the body's current rotation, since AddForce takes
// world axes.
void Rigidbody::AddRelativeForce(Vector3 force, ForceMode mode) { W().AddForce(*this, rotation() * force, mode); }
void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) { W().AddTorque(*this, torque, mode); }
void Rigidbody::AddRelativeTorque(Vector3 torque, ForceMode mode) { W().AddTorque(*this, rotation() * torque, mode); }
void Rigidbody::AddForceAtPosition(Vector3 force, Vector3 position, ForceMode mode) {
  W().AddForceAtPosition(*this, force, position, mode);
}

// Distance is measured from the real explosion point, but direction from the lowered origin. With
// force 100, radius 10 and the nearest solid point 4 away, falloff is 0.6 and strength 60. For a
// blast at (0,0,0), modifier 1 and centre (3,3,0), the direction is (3,4,0)/5, so the push is
// (36,48,0).
void Rigidbody::AddExplosionForce(float explosionForce, Vector3 explosionPosition, float explosionRadius,
                                  float upwardsModifier, ForceMode mode) {
  const Vector3 centre = position();
  const Vector3 origin = explosionPosition - Vector3(0.0f, upwardsModifier, 0.0f);
  // Distance to the nearest point of the body's colliders; the centre when it has none.
  float distance = glm::length(centre - explosionPosition);
  gameObject().ForEachComponentInChildren<Collider>([&](const Collider& c) {
    // Children may carry their own Rigidbody, and their colliders must not shorten this body's
    // distance.
    if (c.attachedRigidbody() != this || c.isTrigger()) return;
    distance = std::min(distance, glm::length(c.ClosestPoint(explosionPosition) - explosionPosition));
  });
  // Leaving here keeps falloff from going negative, which would pull the body inwards.
  if (explosionRadius > 0.0f && distance > explosionRadius) return;
  const float falloff = explosionRadius > 0.0f ? 1.0f - distance / explosionRadius : 1.0f;
  Vector3 direction = centre - origin;
  const float len = glm::length(direction);
  // When the centre sits on the origin there is no direction to normalise, so the push goes
  // straight up instead of dividing by zero.
  direction = len > 1e-6f ? direction / len : Vector3(0.0f, 1.0f, 0.0f);
  AddForce(direction * (explosionForce * falloff), mode);
}

bool Rigidbody::IsSleeping() const { return W().IsSleeping(*this); }
void Rigidbody::Sleep() { W().Sleep(*this); }
void Rigidbody::WakeUp() { W().WakeUp(*this); }

}  // namespace platform
