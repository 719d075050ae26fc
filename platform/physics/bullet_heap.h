// The physics library's memory. Its objects come and go all the time in a playing town: a pair
// of colliders that starts to overlap gets a collision algorithm with an array of child
// algorithms, a body switched back on is rebuilt with its shapes. Freed blocks go into lists by
// size and are handed out again, so a warm world asks the system heap for nothing.
#pragma once

#include <cstddef>

namespace platform::physics_detail {

// Routes the physics library's allocations through the kept lists. Done once, before main (so no
// block of the library's default allocator is ever handed to it); calling it again is harmless.
// Sanitizer builds keep the library's own allocator so that they still see its memory errors.
void InstallBulletHeap();

// Whether the kept lists serve the library (not in sanitizer builds).
bool BulletHeapInstalled();

// Blocks the kept lists have taken from the system heap so far, and the blocks too large for
// them that went to the system directly.
std::size_t BulletHeapBlocksMade();
std::size_t BulletHeapLargeBlocks();

}  // namespace platform::physics_detail
