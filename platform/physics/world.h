// The physics world behind the components: registration, stepping, contacts and queries.
// Internal to the room; the simulation library's types stay in world.cpp.
#pragma once

#include "platform/physics/physics.h"

namespace platform::physics_detail {

class World {
public:
  static World& Get();

  void AddCollider(Collider& collider);
  void RemoveCollider(Collider& collider);
  void ColliderChanged(Collider& collider);
  void TriggerLayersChanged(Collider& collider);
  Rigidbody* BodyOf(const Collider& collider) const;

  // A body or collider woke for the first time, or went for good: the world keeps a record (and
  // room in its lists) ready for each one made, so switching one on in play (a pooled shot) takes
  // a kept record instead of making one at a new peak.
  void BodyMade();
  void BodyGone();
  void ColliderMade();
  void ColliderGone();
  void AddBody(Rigidbody& body);
  void RemoveBody(Rigidbody& body);
  void BodySettingsChanged(Rigidbody& body);

  // Rigidbody operations that reach the simulated body.
  Vector3 Velocity(const Rigidbody& body) const;
  void SetVelocity(Rigidbody& body, Vector3 value);
  Vector3 AngularVelocity(const Rigidbody& body) const;
  void SetAngularVelocity(Rigidbody& body, Vector3 value);
  Vector3 Position(const Rigidbody& body) const;
  Quaternion Rotation(const Rigidbody& body) const;
  void MovePosition(Rigidbody& body, Vector3 position);
  void MoveRotation(Rigidbody& body, Quaternion rotation);
  void AddForce(Rigidbody& body, Vector3 force, ForceMode mode);
  void AddTorque(Rigidbody& body, Vector3 torque, ForceMode mode);
  void AddForceAtPosition(Rigidbody& body, Vector3 force, Vector3 position, ForceMode mode);
  bool IsSleeping(const Rigidbody& body) const;
  void Sleep(Rigidbody& body);
  void WakeUp(Rigidbody& body);

  void Step(float dt);
  void SetGravity(Vector3 value);
  Vector3 gravity() const { return gravity_; }
  void LayerMatrixChanged();

  bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask, bool hitTriggers, RaycastHit* hit,
               std::vector<RaycastHit>* all);
  void SphereCast(Vector3 origin, float radius, Vector3 direction, float maxDistance, int layerMask, bool hitTriggers,
                  std::vector<RaycastHit>& out);
  void OverlapSphere(Vector3 position, float radius, int layerMask, bool hitTriggers, std::vector<Collider*>& out);
  void GetStaticColliders(std::vector<ColliderShape>& out, int layerMask);
  std::uint32_t staticGeometryVersion();
  int bodyCount() const;
  int colliderCount() const;

  struct Impl;

private:
  World();
  Vector3 gravity_{0.0f, -9.81f, 0.0f};  // before impl_: the engine side reads it when it is made
  Impl* impl_;
  std::uint32_t staticVersion_ = 1;
};

// The collision matrix, kept outside the world so settings survive without one.
struct LayerMatrix {
  std::uint32_t masks[kLayerCount];
  LayerMatrix() { Reset(); }
  void Reset() {
    for (auto& m : masks) m = 0xFFFFFFFFu;
  }
  bool Collides(int a, int b) const { return (masks[a] >> b) & 1u; }
};
LayerMatrix& Layers();
bool& QueriesHitTriggers();

}  // namespace platform::physics_detail
