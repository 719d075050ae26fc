#include "platform/nav/nav_physics_source.h"

#include <cmath>

#include "platform/physics/physics.h"

namespace platform::nav_detail {
namespace {

// An octagon around a circle, so round shapes block no less than their real footprint.
std::vector<Vector2> Octagon(Vector2 center, float radius) {
  const float r = radius / std::cos(Mathf::PI / 8.0f);
  std::vector<Vector2> points;
  for (int i = 0; i < 8; ++i) {
    const float a = (static_cast<float>(i) + 0.5f) * Mathf::PI / 4.0f;
    points.emplace_back(center.x + r * std::cos(a), center.y + r * std::sin(a));
  }
  return points;
}

}  // namespace

void CollectStaticColliders(const NavRect& area, int layerMask, NavGeometry& out) {
  std::vector<ColliderShape> shapes;
  Physics::GetStaticColliders(shapes, layerMask);
  for (const ColliderShape& shape : shapes) {
    const ColliderBounds bounds = shape.collider != nullptr ? shape.collider->bounds() : ColliderBounds{};
    const NavRect footprint{bounds.min().x, bounds.min().z, bounds.size().x, bounds.size().z};
    if (shape.collider != nullptr && !footprint.Overlaps(area)) continue;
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
}

}  // namespace platform::nav_detail
