// The runtime's rigid-body physics: bodies, box / sphere / capsule colliders, trigger volumes,
// collision layers, contact callbacks and scene queries. The whole interface of the room; the
// simulation library behind it never shows through.
//
// Model
// - A Collider without a Rigidbody on its object or an ancestor is static. A Collider on the
//   object of a Rigidbody or on any descendant (up to the next Rigidbody) belongs to that body:
//   the body is the compound of all its solid colliders.
// - Trigger colliders (isTrigger) never push anything; they report overlaps through
//   OnTriggerEnter / Stay / Exit. Two static colliders never report anything to each other, and
//   collision callbacks need at least one dynamic (non-kinematic) body in the pair.
// - Callbacks are collected during a physics step and delivered after it, once per pair of
//   colliders, to every enabled component of both colliders' objects (and of the owning body's
//   object when the collider sits on a child). An object with two colliders inside a trigger is
//   reported twice. A collider that is disabled or destroyed while touching produces an exit at
//   the next step for the side that is still alive.
// - Steps run from the engine's fixed step while Engine::autoSimulation() is on, or by hand
//   through Physics::Simulate. Before a step, kinematic bodies and moved static colliders take
//   their transform's pose; after it, dynamic bodies write their pose back to their transform.
// - Units: world units, seconds, kilograms, degrees for public angles (angular velocity is in
//   radians per second, as torque maths needs).
#pragma once

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "platform/core/core.h"

namespace platform {

class Rigidbody;
class Collider;

namespace physics_detail {
class World;
struct BodyState;
struct ColliderState;
}  // namespace physics_detail

// Layer masks: bit n set means layer n takes part.
inline constexpr int kLayerCount = 32;

enum class ForceMode {
  Force,           // mass-dependent, continuous: newtons, scaled by the step
  Acceleration,    // mass-independent, continuous
  Impulse,         // mass-dependent, instant
  VelocityChange,  // mass-independent, instant: adds exactly this velocity
};

// Which motions the solver may not change. Position freezes hold that world coordinate of the
// velocity at zero; rotation freezes stop spinning about that world axis.
enum RigidbodyConstraints : std::uint32_t {
  RigidbodyConstraintsNone = 0,
  FreezePositionX = 1u << 1,
  FreezePositionY = 1u << 2,
  FreezePositionZ = 1u << 3,
  FreezeRotationX = 1u << 4,
  FreezeRotationY = 1u << 5,
  FreezeRotationZ = 1u << 6,
  FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
  FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
  FreezeAll = FreezePosition | FreezeRotation,
};

enum class QueryTriggerInteraction {
  UseGlobal,  // follows Physics::queriesHitTriggers()
  Ignore,
  Collide,
};

// World-space axis-aligned box (centre and half extents).
struct ColliderBounds {
  Vector3 center{0.0f};
  Vector3 extents{0.0f};
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  Vector3 size() const { return extents * 2.0f; }
  bool Contains(Vector3 p) const;
  bool Intersects(const ColliderBounds& other) const;
};

// A collider's shape placed in the world, for code that needs geometry rather than contacts
// (the navigation room builds walkable meshes from static colliders).
struct ColliderShape {
  enum class Kind { Box, Sphere, Capsule };
  Kind kind = Kind::Box;
  Vector3 center{0.0f};             // world position of the shape's centre (collider centre applied)
  Quaternion rotation{1, 0, 0, 0};  // world rotation; a capsule's axis is this rotation's local +Y
  // Box: half the world size along the rotated axes (scale applied). Sphere: (r, r, r).
  // Capsule: (radius, half height including the caps, radius).
  Vector3 halfExtents{0.5f};
  float radius = 0.0f;                 // sphere and capsule radius in world units; boxes 0
  float height = 0.0f;                 // capsule total height in world units (>= 2 * radius); others 0
  int layer = 0;                       // the collider's object layer
  const Collider* collider = nullptr;  // valid until the collider is destroyed
};

// One point of contact, as seen from the object receiving the callback.
struct ContactPoint {
  Vector3 point{0.0f};
  Vector3 normal{0.0f};     // points from the other collider towards this one
  float separation = 0.0f;  // negative when penetrating
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

// What OnCollisionEnter / Stay / Exit receive: the other side of the contact.
class Collision {
public:
  Collider* collider() const { return other_; }  // the other collider (null if it died)
  Rigidbody* rigidbody() const;                  // the other collider's body, if any
  GameObject* gameObject() const;                // the other collider's object
  Transform* transform() const;
  // Velocity of the other side minus this side, just before the step that made the contact.
  Vector3 relativeVelocity() const { return relativeVelocity_; }
  // Total impulse the solver applied to resolve the contact in this step.
  Vector3 impulse() const { return impulse_; }
  int contactCount() const { return static_cast<int>(contacts_.size()); }
  const ContactPoint& GetContact(int index) const;  // throws std::out_of_range
  const std::vector<ContactPoint>& contacts() const { return contacts_; }

private:
  friend class physics_detail::World;
  Collider* other_ = nullptr;
  Vector3 relativeVelocity_{0.0f};
  Vector3 impulse_{0.0f};
  std::vector<ContactPoint> contacts_;
};

struct RaycastHit {
  Collider* collider = nullptr;
  Vector3 point{0.0f};   // zero for sweeps that start inside the collider
  Vector3 normal{0.0f};  // for sweeps that start inside: minus the sweep direction
  float distance = 0.0f;
  Rigidbody* rigidbody() const;
  Transform* transform() const;
};

// Base of the three collider shapes. Enabling and disabling adds it to and removes it from the
// world; changing its shape or trigger flag takes effect at the next step.
class Collider : public Component {
public:
  ~Collider() override;

  bool isTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool value);
  Vector3 center() const { return center_; }  // local offset of the shape
  void SetCenter(Vector3 value);
  // Layer mask of what a trigger reports (bit n: layer n). Anything else passes through it unseen
  // and is never even paired with it, so a large volume that waits for one actor costs nothing
  // while crowds cross it. The collision matrix still applies on top. Solid colliders ignore it.
  int triggerLayers() const { return triggerLayers_; }
  void SetTriggerLayers(int layerMask);

  // The body this collider belongs to, or null for a static collider.
  Rigidbody* attachedRigidbody() const;
  // World-space box around the shape (empty when the collider is not in the world).
  ColliderBounds bounds() const;
  ColliderShape worldShape() const;
  // The point of the shape nearest to `position` (the position itself when inside).
  Vector3 ClosestPoint(Vector3 position) const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

protected:
  Collider() = default;
  void ShapeChanged();
  virtual ColliderShape::Kind kind() const = 0;
  // Fills the world shape from the transform's pose and scale.
  virtual void FillShape(ColliderShape& shape, const Transform& transform) const = 0;

private:
  friend class physics_detail::World;
  friend class Rigidbody;
  physics_detail::ColliderState* state_ = nullptr;
  Vector3 center_{0.0f};
  int triggerLayers_ = -1;
  bool isTrigger_ = false;
  bool made_ = false;  // counted by the world's kept records
};

class BoxCollider final : public Collider {
public:
  Vector3 size() const { return size_; }  // local size, scaled by the object's scale
  void SetSize(Vector3 value);            // [Limit: >= 0 per axis] [Units: wu]

protected:
  ColliderShape::Kind kind() const override { return ColliderShape::Kind::Box; }
  void FillShape(ColliderShape& shape, const Transform& transform) const override;

private:
  Vector3 size_{1.0f};
};

class SphereCollider final : public Collider {
public:
  float radius() const { return radius_; }  // scaled by the largest axis of the object's scale
  void SetRadius(float value);              // [Limit: >= 0] [Units: wu]

protected:
  ColliderShape::Kind kind() const override { return ColliderShape::Kind::Sphere; }
  void FillShape(ColliderShape& shape, const Transform& transform) const override;

private:
  float radius_ = 0.5f;
};

class CapsuleCollider final : public Collider {
public:
  float radius() const { return radius_; }  // [Limit: >= 0] [Units: wu]
  void SetRadius(float value);
  float height() const { return height_; }      // total height with both caps; below 2 * radius it is a sphere
  void SetHeight(float value);                  // [Limit: >= 0] [Units: wu]
  int direction() const { return direction_; }  // local axis of the capsule: 0 X, 1 Y, 2 Z
  void SetDirection(int value);                 // throws std::out_of_range outside 0..2

protected:
  ColliderShape::Kind kind() const override { return ColliderShape::Kind::Capsule; }
  void FillShape(ColliderShape& shape, const Transform& transform) const override;

private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

// A simulated body. Its pose is its object's transform: dynamic bodies write their pose to it
// after every step; kinematic bodies take it from there before every step (or from MovePosition /
// MoveRotation) and push dynamic bodies without being pushed back.
class Rigidbody final : public Component {
public:
  ~Rigidbody() override;

  float mass() const { return mass_; }
  void SetMass(float value);  // [Limit: > 0] [Units: kg] throws std::invalid_argument otherwise
  bool isKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool value);
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool value);
  float drag() const { return drag_; }  // [Limit: >= 0] [Units: 1/s] linear damping
  void SetDrag(float value);
  float angularDrag() const { return angularDrag_; }  // [Limit: >= 0] [Units: 1/s]
  void SetAngularDrag(float value);
  std::uint32_t constraints() const { return constraints_; }  // RigidbodyConstraints bits
  void SetConstraints(std::uint32_t value);
  bool freezeRotation() const { return (constraints_ & FreezeRotation) == FreezeRotation; }
  void SetFreezeRotation(bool value);
  // When off, the body's colliders report and push nothing.
  bool detectCollisions() const { return detectCollisions_; }
  void SetDetectCollisions(bool value);

  Vector3 velocity() const;  // [Units: wu/s]
  void SetVelocity(Vector3 value);
  Vector3 angularVelocity() const;  // [Units: radians/s] about world axes
  void SetAngularVelocity(Vector3 value);

  // The body's pose as the simulation sees it (the transform's after a step).
  Vector3 position() const;
  Quaternion rotation() const;
  // Kinematic bodies move there during the next step (pushing what is in the way); dynamic
  // bodies are placed there before the next step.
  void MovePosition(Vector3 position);
  void MoveRotation(Quaternion rotation);

  void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(Vector3 force, ForceMode mode = ForceMode::Force);  // local axes
  void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(Vector3 force, Vector3 position, ForceMode mode = ForceMode::Force);
  // Pushes away from `explosionPosition` with a force that falls off linearly to zero at
  // `explosionRadius` (radius 0: full force at any distance), measured to the body's closest
  // point of its solid colliders. The push acts through the body's centre (no spin);
  // upwardsModifier lowers the explosion's apparent centre by that many units.
  void AddExplosionForce(float explosionForce, Vector3 explosionPosition, float explosionRadius,
                         float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);

  bool IsSleeping() const;
  void Sleep();
  void WakeUp();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

private:
  friend class physics_detail::World;
  physics_detail::BodyState* state_ = nullptr;
  bool made_ = false;  // counted by the world's kept records
  float mass_ = 1.0f;
  bool isKinematic_ = false;
  bool useGravity_ = true;
  bool detectCollisions_ = true;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  std::uint32_t constraints_ = RigidbodyConstraintsNone;
  // Kept while the body is out of the world so re-enabling resumes it.
  Vector3 velocity_{0.0f};
  Vector3 angularVelocity_{0.0f};
};

// The scene-wide physics settings and queries.
class Physics {
public:
  static constexpr int AllLayers = -1;
  static constexpr int IgnoreRaycastLayer = 1 << 2;
  static constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;

  static Vector3 gravity();  // default (0, -9.81, 0)
  static void SetGravity(Vector3 value);
  // Whether queries with QueryTriggerInteraction::UseGlobal see trigger colliders (default true).
  static bool queriesHitTriggers();
  static void SetQueriesHitTriggers(bool value);

  // The collision matrix: colliders whose layers ignore each other neither push nor report.
  // Throws std::out_of_range for a layer outside 0..31.
  static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
  // Many pairs at once: the matrix ends as after one call per pair, and the world's objects
  // re-enter it once rather than once per changed pair. Every layer is checked before any changes.
  static void IgnoreLayerCollisions(const std::vector<std::pair<int, int>>& pairs, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layer1, int layer2);
  // Back to every layer colliding with every layer and the default gravity.
  static void ResetSettings();

  // Mirrors Engine::autoSimulation(): off stops the engine's fixed step from stepping physics.
  static bool autoSimulation();
  static void SetAutoSimulation(bool value);
  // One step of `step` seconds now, followed by the contact callbacks. step <= 0 does nothing.
  static void Simulate(float step);

  // The first collider the ray meets within maxDistance.
  static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit,
                      float maxDistance = std::numeric_limits<float>::infinity(), int layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = std::numeric_limits<float>::infinity(),
                      int layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Every collider the ray meets, nearest first, once per collider.
  static std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction,
                                            float maxDistance = std::numeric_limits<float>::infinity(),
                                            int layerMask = DefaultRaycastLayers,
                                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Sweeps a sphere from origin along direction. Every collider it touches is reported once,
  // nearest first; colliders the sphere overlaps at the start come first with distance 0.
  static std::vector<RaycastHit> SphereCastAll(Vector3 origin, float radius, Vector3 direction,
                                               float maxDistance = std::numeric_limits<float>::infinity(),
                                               int layerMask = DefaultRaycastLayers,
                                               QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // The same into a caller's vector (cleared first), so hot paths need not allocate. Returns the count.
  static int SphereCastNonAlloc(Vector3 origin, float radius, Vector3 direction, std::vector<RaycastHit>& results,
                                float maxDistance = std::numeric_limits<float>::infinity(),
                                int layerMask = DefaultRaycastLayers,
                                QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit,
                         float maxDistance = std::numeric_limits<float>::infinity(),
                         int layerMask = DefaultRaycastLayers,
                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Every collider touching or inside the sphere, once each.
  static std::vector<Collider*> OverlapSphere(Vector3 position, float radius, int layerMask = AllLayers,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static int OverlapSphereNonAlloc(Vector3 position, float radius, std::vector<Collider*>& results,
                                   int layerMask = AllLayers,
                                   QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  // Every enabled static (body-less), non-trigger collider on the given layers, with its shape
  // in world space as of now. Appends to `out`. The navigation room scans these.
  static void GetStaticColliders(std::vector<ColliderShape>& out, int layerMask = AllLayers);
  // Rises whenever a static collider is added, removed, moved, resized or changes layer, so a
  // consumer can tell that its copy of the static geometry is stale.
  static std::uint32_t staticGeometryVersion();

  // Counts of what is in the world now (for tests and diagnostics).
  static int bodyCount();
  static int colliderCount();
};

}  // namespace platform
