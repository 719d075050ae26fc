/*
 * Holds the colliders' settings, turns them into world-space shapes and keeps the physics world
 * told of changes. Setters validate, skip equal values, store, and then notify the world if the
 * collider has state there. worldShape combines the common fields with each type's FillShape,
 * reading the transform at the time of the call, and bounds and ClosestPoint work from that
 * result. The collision and ray-hit accessors find the body or object behind a collider.
 */
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/physics/physics.h"
#include "platform/physics/world.h"

namespace platform {

namespace {

// Mirrored objects have negative scale, while sizes must stay positive.
Vector3 AbsVec(Vector3 v) { return Vector3(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); }

// The rotation that turns a capsule's +Y axis onto the wanted local axis.
Quaternion CapsuleAxisRotation(int direction) {
  // A turn of -90 degrees about Z takes +Y to +X, and +90 degrees about X takes +Y to +Z.
  // Direction 1 is already Y and needs no turn.
  switch (direction) {
    case 0:
      return glm::angleAxis(-Mathf::PI * 0.5f, Vector3(0, 0, 1));
    case 2:
      return glm::angleAxis(Mathf::PI * 0.5f, Vector3(1, 0, 0));
    default:
      return Quaternion(1, 0, 0, 0);
  }
}

// Callers check before storing, so a rejected value leaves the collider as it was. NaN would also
// defeat the setters' equality tests, as it never equals itself.
void CheckFinite(Vector3 v, const char* what) {
  if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) throw std::invalid_argument(what);
}

// Zero is allowed; negative, infinite and NaN lengths throw.
void CheckLength(float v, const char* what) {
  if (!std::isfinite(v) || v < 0.0f) throw std::invalid_argument(what);
}

}  // namespace

bool ColliderBounds::Contains(Vector3 p) const {
  const Vector3 lo = min(), hi = max();
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

// Boxes overlap only if they do so on all three axes. The comparisons are inclusive, so touching
// faces count.
bool ColliderBounds::Intersects(const ColliderBounds& o) const {
  const Vector3 a0 = min(), a1 = max(), b0 = o.min(), b1 = o.max();
  return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z && a1.z >= b0.z;
}

Rigidbody* Collision::rigidbody() const { return other_ != nullptr ? other_->attachedRigidbody() : nullptr; }
GameObject* Collision::gameObject() const { return other_ != nullptr ? &other_->gameObject() : nullptr; }
Transform* Collision::transform() const { return other_ != nullptr ? &other_->transform() : nullptr; }
const ContactPoint& Collision::GetContact(int index) const {
  if (index < 0 || index >= contactCount()) throw std::out_of_range("Collision::GetContact: index out of range");
  return contacts_[static_cast<std::size_t>(index)];
}

Rigidbody* RaycastHit::rigidbody() const { return collider != nullptr ? collider->attachedRigidbody() : nullptr; }
Transform* RaycastHit::transform() const {
  if (collider == nullptr) return nullptr;
  // A collider on a child object reports the transform of the body it belongs to, not its own.
  if (Rigidbody* body = collider->attachedRigidbody()) return &body->transform();
  return &collider->transform();
}

Collider::~Collider() {
  // Covers a collider destroyed while it still has state in the world, which would otherwise keep
  // a reference to a dead object.
  if (state_ != nullptr) physics_detail::World::Get().RemoveCollider(*this);
}

void Collider::Awake() {
  // Remembers that this collider was counted, so OnDestroy undoes the count only if Awake ran, and
  // only once.
  made_ = true;
  physics_detail::World::Get().ColliderMade();
}
void Collider::OnEnable() { physics_detail::World::Get().AddCollider(*this); }
void Collider::OnDisable() {
  if (state_ != nullptr) physics_detail::World::Get().RemoveCollider(*this);
}
void Collider::OnDestroy() {
  if (made_) physics_detail::World::Get().ColliderGone();
  made_ = false;
  if (state_ != nullptr) physics_detail::World::Get().RemoveCollider(*this);
}

// Call after storing the new value. Without state in the world nothing needs telling, because
// worldShape reads the fields afresh.
void Collider::ShapeChanged() {
  if (state_ != nullptr) physics_detail::World::Get().ColliderChanged(*this);
}

void Collider::SetIsTrigger(bool value) {
  if (isTrigger_ == value) return;
  isTrigger_ = value;
  ShapeChanged();
}

void Collider::SetTriggerLayers(int layerMask) {
  if (triggerLayers_ == layerMask) return;
  triggerLayers_ = layerMask;
  // A layer change leaves the geometry alone, so it has its own notice instead of going through
  // ShapeChanged.
  if (state_ != nullptr) physics_detail::World::Get().TriggerLayersChanged(*this);
}

void Collider::SetCenter(Vector3 value) {
  CheckFinite(value, "Collider::SetCenter: centre must be finite");
  if (center_ == value) return;
  center_ = value;
  ShapeChanged();
}

Rigidbody* Collider::attachedRigidbody() const {
  return state_ != nullptr ? physics_detail::World::Get().BodyOf(*this) : nullptr;
}

// Needs no state in the world, so it also works for a disabled collider. The type's FillShape
// supplies the geometry.
ColliderShape Collider::worldShape() const {
  ColliderShape shape;
  shape.kind = kind();
  shape.collider = this;
  shape.layer = gameObject().layer();
  FillShape(shape, transform());
  return shape;
}

ColliderBounds Collider::bounds() const {
  // Without state in the world the result is a default box, not the shape's real extent.
  if (state_ == nullptr) return ColliderBounds{};
  const ColliderShape s = worldShape();
  ColliderBounds b;
  b.center = s.center;
  if (s.kind == ColliderShape::Kind::Sphere) {
    b.extents = Vector3(s.radius);
    return b;
  }
  const glm::mat3 r = glm::mat3_cast(s.rotation);
  if (s.kind == ColliderShape::Kind::Box) {
    for (int i = 0; i < 3; ++i) {
      // Column r[c] is the box's own axis c in world space, and each axis adds its reach along
      // world axis i. Half extents (2, 1, 1) turned 45 degrees about Y reach 0.707 * 2 + 0.707 *
      // 1, about 2.12, along X.
      b.extents[i] = std::fabs(r[0][i]) * s.halfExtents.x + std::fabs(r[1][i]) * s.halfExtents.y +
                     std::fabs(r[2][i]) * s.halfExtents.z;
    }
    return b;
  }
  // Capsule: the segment between the cap centres, grown by the radius.
  const float half = std::max(0.0f, s.height * 0.5f - s.radius);
  const Vector3 axis = r[1] * half;
  b.extents = AbsVec(axis) + Vector3(s.radius);
  return b;
}

// A point inside the shape is its own closest point, not projected to the surface.
Vector3 Collider::ClosestPoint(Vector3 position) const {
  const ColliderShape s = worldShape();
  switch (s.kind) {
    case ColliderShape::Kind::Sphere: {
      const Vector3 d = position - s.center;
      const float len = glm::length(d);
      if (len <= s.radius) return position;
      // Here len exceeds a radius that is not negative, so the division is never by zero.
      return s.center + d * (s.radius / len);
    }
    case ColliderShape::Kind::Box: {
      // In the box's own frame the faces line up with the axes, so clamping each coordinate gives
      // the nearest point, which is then turned back.
      const Quaternion inv = glm::inverse(s.rotation);
      const Vector3 local = inv * (position - s.center);
      const Vector3 clamped = glm::clamp(local, -s.halfExtents, s.halfExtents);
      return s.center + s.rotation * clamped;
    }
    case ColliderShape::Kind::Capsule: {
      const float half = std::max(0.0f, s.height * 0.5f - s.radius);
      const Vector3 axis = s.rotation * Vector3(0, 1, 0);
      // Nearest point on the segment between cap centres. For an upright capsule at the origin
      // with half 0.5 and radius 0.5, the point (3, 4.5, 0) clamps to (0, 0.5, 0), lies 5 away
      // from it and yields (0.3, 0.9, 0).
      const float t = std::clamp(glm::dot(position - s.center, axis), -half, half);
      const Vector3 onAxis = s.center + axis * t;
      const Vector3 d = position - onAxis;
      const float len = glm::length(d);
      if (len <= s.radius) return position;
      return onAxis + d * (s.radius / len);
    }
  }
  return position;
}

void BoxCollider::SetSize(Vector3 value) {
  CheckFinite(value, "BoxCollider::SetSize: size must be finite");
  if (value.x < 0.0f || value.y < 0.0f || value.z < 0.0f) {
    throw std::invalid_argument("BoxCollider::SetSize: size must not be negative");
  }
  if (size_ == value) return;
  size_ = value;
  ShapeChanged();
}

void BoxCollider::FillShape(ColliderShape& shape, const Transform& t) const {
  const Vector3 scale = AbsVec(t.lossyScale());
  shape.center = t.TransformPoint(center());
  shape.rotation = t.rotation();
  // Size is a full edge length, hence the half: size 2 under scale -3 gives 3.
  shape.halfExtents = size_ * scale * 0.5f;
  shape.radius = 0.0f;
  shape.height = 0.0f;
}

void SphereCollider::SetRadius(float value) {
  CheckLength(value, "SphereCollider::SetRadius: radius must be >= 0");
  if (radius_ == value) return;
  radius_ = value;
  ShapeChanged();
}

void SphereCollider::FillShape(ColliderShape& shape, const Transform& t) const {
  const Vector3 scale = AbsVec(t.lossyScale());
  // A sphere cannot stretch, so the largest scale applies: radius 0.5 under scale (1, 2, 3)
  // becomes 1.5 in every direction.
  const float r = radius_ * std::max({scale.x, scale.y, scale.z});
  shape.center = t.TransformPoint(center());
  shape.rotation = t.rotation();
  shape.halfExtents = Vector3(r);
  shape.radius = r;
  shape.height = 0.0f;
}

void CapsuleCollider::SetRadius(float value) {
  CheckLength(value, "CapsuleCollider::SetRadius: radius must be >= 0");
  if (radius_ == value) return;
  radius_ = value;
  ShapeChanged();
}

void CapsuleCollider::SetHeight(float value) {
  CheckLength(value, "CapsuleCollider::SetHeight: height must be >= 0");
  if (height_ == value) return;
  height_ = value;
  ShapeChanged();
}

void CapsuleCollider::SetDirection(int value) {
  // FillShape uses the direction as an index into the scale, so it must stay within 0 to 2.
  if (value < 0 || value > 2) throw std::out_of_range("CapsuleCollider::SetDirection: direction must be 0, 1 or 2");
  if (direction_ == value) return;
  direction_ = value;
  ShapeChanged();
}

void CapsuleCollider::FillShape(ColliderShape& shape, const Transform& t) const {
  const Vector3 scale = AbsVec(t.lossyScale());
  const float axial = scale[direction_];
  // The two axes across the capsule; for direction 2 the indices wrap round to 0 and 1.
  const float radial = std::max(scale[(direction_ + 1) % 3], scale[(direction_ + 2) % 3]);
  const float r = radius_ * radial;
  // Never shorter than its two caps: height 1 with radius 1 becomes 2, which is a sphere.
  const float h = std::max(height_ * axial, 2.0f * r);
  shape.center = t.TransformPoint(center());
  // The axis turn applies first, in local space, and the object's rotation after it. Swapping the
  // factors would tilt rotated capsules wrongly.
  shape.rotation = t.rotation() * CapsuleAxisRotation(direction_);
  // Given in the turned frame, where Y runs along the capsule whatever its direction setting.
  shape.halfExtents = Vector3(r, h * 0.5f, r);
  shape.radius = r;
  shape.height = h;
}

}  // namespace platform
