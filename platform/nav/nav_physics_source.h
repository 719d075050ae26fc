// Static colliders of the physics world as navigation geometry. Internal to the room.
#pragma once

#include "platform/nav/nav.h"

namespace platform::nav_detail {

// Adds every enabled static, solid collider on `layerMask` whose bounds overlap `area`.
void CollectStaticColliders(const NavRect& area, int layerMask, NavGeometry& out);

}  // namespace platform::nav_detail
