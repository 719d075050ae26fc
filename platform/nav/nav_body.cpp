#include "platform/nav/nav_body.h"

#include "platform/physics/physics.h"

namespace platform::nav_detail {
namespace {

Rigidbody* BodyOf(const Component& follower) {
  Rigidbody* body = follower.GetComponent<Rigidbody>();
  return body != nullptr && body->isActiveAndEnabled() ? body : nullptr;
}

}  // namespace

Vector3 BodyPosition(const Component& follower) { return follower.transform().position(); }

void MoveBody(Component& follower, Vector3 position, Quaternion rotation, bool rotate) {
  // Through the body, so a kinematic mover pushes what it walks into instead of tunnelling.
  if (Rigidbody* body = BodyOf(follower)) {
    body->MovePosition(position);
    if (rotate) body->MoveRotation(rotation);
    return;
  }
  Transform& t = follower.transform();
  if (rotate) {
    t.SetPositionAndRotation(position, rotation);
  } else {
    t.SetPosition(position);
  }
}

void Teleport(Component& follower, Vector3 position) {
  follower.transform().SetPosition(position);
  if (Rigidbody* body = BodyOf(follower)) body->MovePosition(position);
}

void Halt(Component& follower) {
  // A move asked for this frame would still land at the next step: take it back, and keep no
  // sideways speed on a dynamic body.
  if (Rigidbody* body = BodyOf(follower)) {
    body->MovePosition(body->position());
    if (!body->isKinematic()) {
      const Vector3 v = body->velocity();
      body->SetVelocity({0.0f, v.y, 0.0f});
    }
  }
}

}  // namespace platform::nav_detail
