// How a path follower moves its object: through the physics body when it has one, else through
// its transform. Internal to the room.
#pragma once

#include "platform/nav/nav.h"

namespace platform::nav_detail {

Vector3 BodyPosition(const Component& follower);
void MoveBody(Component& follower, Vector3 position, Quaternion rotation, bool rotate);
// Puts the object at `position` at once (no sweep, no interpolation).
void Teleport(Component& follower, Vector3 position);
// The follower stopped driving the object: no drift may remain.
void Halt(Component& follower);

}  // namespace platform::nav_detail
