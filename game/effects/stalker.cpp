#include "game/effects/stalker.h"

#include "platform/physics/physics.h"

using platform::Vector3;

Vector3 Stalker::Goal() const {
  const Vector3 here = transform().position();
  const platform::Transform* t = target.Get();
  if (t == nullptr) return here;
  Vector3 goal = t->position() + offset;
  if ((ignore & X) != 0) goal.x = here.x;
  if ((ignore & Z) != 0) goal.z = here.z;
  if ((ignore & Y) != 0) {
    goal.y = here.y;
  } else if ((ignore & BelowY0) != 0) {
    goal.y = std::max(goal.y, 0.0f);
  } else if ((ignore & LowerY) != 0 && goal.y < here.y) {
    goal.y = here.y;
  }
  return goal;
}

void Stalker::Stalk(platform::Transform* newTarget) {
  target.Reset(newTarget);
  arrived_ = false;
}

void Stalker::StalkAtOnce(platform::Transform* newTarget) {
  Stalk(newTarget);
  Once();
}

void Stalker::Stop() { target.Reset(); }

void Stalker::Once() {
  if (target) transform().SetPosition(Goal());
}

Vector3 Stalker::Step(Vector3 current, float dt) {
  const Vector3 goal = Goal();
  if (movementType == MovementType::Instant) return goal;
  if (glm::distance(current, goal) <= precision) {
    if (!arrived_) {
      arrived_ = true;
      onDone.Invoke();
    }
    return current;
  }
  arrived_ = false;
  if (!(speed > 0.0f)) return current;
  if (movementType == MovementType::MoveTowards) return platform::Vec3::MoveTowards(current, goal, speed * dt);
  return platform::Vec3::SmoothDamp(current, goal, velocity, 1.0f / speed, std::numeric_limits<float>::infinity(), dt);
}

void Stalker::LateUpdate() {
  if (!target || MovesInPhysics()) return;
  transform().SetPosition(Step(transform().position(), platform::Time::DeltaTime()));
}

void StalkerBody::Awake() {
  if (!physicsBody) physicsBody.Reset(GetComponent<platform::Rigidbody>());
}

void StalkerBody::FixedUpdate() {
  platform::Rigidbody* body = physicsBody.Get();
  if (!target || body == nullptr) return;
  body->MovePosition(Step(body->position(), platform::Time::FixedDeltaTime()));
}
