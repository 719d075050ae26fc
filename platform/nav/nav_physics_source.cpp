#include "platform/nav/nav_physics_source.h"

#include <array>
#include <cmath>

namespace platform::nav_detail {
namespace {

// An octagon around a circle, so round shapes block no less than their real footprint.
std::array<Vector2, 8> Octagon(Vector2 center, float radius) {
  const float r = radius / std::cos(Mathf::PI / 8.0f);
  std::array<Vector2, 8> points;
  for (int i = 0; i < 8; ++i) {
    const float a = (static_cast<float>(i) + 0.5f) * Mathf::PI / 4.0f;
    points[static_cast<std::size_t>(i)] = Vector2(center.x + r * std::cos(a), center.y + r * std::sin(a));
  }
  return points;
}

void AddShape(const ColliderShape& shape, NavGeometry& out) {
  switch (shape.kind) {
    case ColliderShape::Kind::Box:
      out.AddBox(shape.center, shape.halfExtents, shape.rotation);
      break;
    case ColliderShape::Kind::Sphere:
      out.AddPrism(Octagon({shape.center.x, shape.center.z}, shape.radius), shape.center.y - shape.radius,
                   shape.center.y + shape.radius);
      break;
    case ColliderShape::Kind::Capsule: {
      const Vector3 axis = shape.rotation * Vectors::Up;
      const float half = std::max(shape.height * 0.5f, shape.radius);
      if (std::abs(axis.y) > 0.999f) {
        out.AddPrism(Octagon({shape.center.x, shape.center.z}, shape.radius), shape.center.y - half,
                     shape.center.y + half);
      } else {
        // A lying or leaning capsule: the box around it along its own axes.
        out.AddBox(shape.center, {shape.radius, half, shape.radius}, shape.rotation);
      }
      break;
    }
  }
}

}  // namespace

void StaticColliderCache::Refresh(int layerMask, std::uint32_t version) {
  shapes_.clear();
  Physics::GetStaticColliders(shapes_, layerMask);
  footprints_.clear();
  for (const ColliderShape& shape : shapes_) {
    if (shape.collider == nullptr) {
      footprints_.push_back({});
      continue;
    }
    const ColliderBounds bounds = shape.collider->bounds();
    footprints_.push_back({bounds.min().x, bounds.min().z, bounds.size().x, bounds.size().z});
  }
  version_ = version;
  layerMask_ = layerMask;
  valid_ = true;
}

void StaticColliderCache::Collect(const NavRect& area, int layerMask, NavGeometry& out) {
  // The version rises with every static collider added, removed, moved, resized or relayered, so
  // an equal version means the kept shapes are the world's and their colliders still live.
  const std::uint32_t version = Physics::staticGeometryVersion();
  if (!valid_ || version != version_ || layerMask != layerMask_) Refresh(layerMask, version);
  for (std::size_t i = 0; i < shapes_.size(); ++i) {
    const ColliderShape& shape = shapes_[i];
    if (shape.collider != nullptr && !footprints_[i].Overlaps(area)) continue;
    AddShape(shape, out);
  }
}

}  // namespace platform::nav_detail
