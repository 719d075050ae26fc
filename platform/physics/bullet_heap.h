// The physics library's memory, from a kept heap (platform/core/kept_heap.h). Its objects come
// and go all the time in a playing town: a pair of colliders that starts to overlap gets a
// collision algorithm with an array of child algorithms, a body switched back on is rebuilt with
// its shapes.
#pragma once

#include <cstddef>

namespace platform::physics_detail {

// Routes the physics library's allocations through the kept lists. Done once, before main (so no
// block of the library's default allocator is ever handed to it); calling it again is harmless.
// Sanitizer builds keep the library's own allocator so that they still see its memory errors.
void InstallBulletHeap();

// Whether the kept lists serve the library (not in sanitizer builds).
bool BulletHeapInstalled();

// Keeps at least `count` blocks for allocations of `size` free (KeptHeap::Reserve); nothing in
// sanitizer builds.
void ReserveBulletBlocks(std::size_t size, std::size_t count);

// The kept heap's BlocksMade and LargeBlocks.
std::size_t BulletHeapBlocksMade();
std::size_t BulletHeapLargeBlocks();

}  // namespace platform::physics_detail
