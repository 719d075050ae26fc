// Static colliders of the physics world as navigation geometry. Internal to the room.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/nav/nav.h"
#include "platform/physics/physics.h"

namespace platform::nav_detail {

// The world's static, solid colliders on one layer mask, with their ground footprints, read again
// only when the world's static geometry changed: a scan then walks a kept list instead of asking
// for every collider's shape, and allocates nothing once the list has its size.
class StaticColliderCache {
public:
  // Adds every enabled static, solid collider on `layerMask` whose bounds overlap `area`.
  void Collect(const NavRect& area, int layerMask, NavGeometry& out);
  // Forgets the list, so the next Collect reads the world again.
  void Invalidate() { valid_ = false; }

private:
  void Refresh(int layerMask, std::uint32_t version);

  std::vector<ColliderShape> shapes_;
  std::vector<NavRect> footprints_;  // per shape; empty for shapes without a collider
  std::uint32_t version_ = 0;
  int layerMask_ = 0;
  bool valid_ = false;
};

}  // namespace platform::nav_detail
