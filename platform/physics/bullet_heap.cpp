#include "platform/physics/bullet_heap.h"

#include <LinearMath/btAlignedAllocator.h>

#include "platform/core/core.h"

namespace platform::physics_detail {
namespace {

// Never destroyed: the library frees the last of its objects during the process's exit, after
// static destructors may have run.
KeptHeap& TheHeap() {
  static KeptHeap* heap = new KeptHeap;
  return *heap;
}

void* Allocate(std::size_t size) { return TheHeap().Allocate(size); }
void Release(void* block) { TheHeap().Release(block); }

// Before main, ahead of any object of the library.
[[maybe_unused]] const bool installedAtStart = (InstallBulletHeap(), true);

}  // namespace

void InstallBulletHeap() {
  if constexpr (kKeptHeapsForLibraries) {
    static const bool once = (btAlignedAllocSetCustom(&Allocate, &Release), true);
    (void)once;
  }
}

void ReserveBulletBlocks(std::size_t size, std::size_t count) {
  if constexpr (kKeptHeapsForLibraries) TheHeap().Reserve(size, count);
}

bool BulletHeapInstalled() { return kKeptHeapsForLibraries; }
std::size_t BulletHeapBlocksMade() { return TheHeap().BlocksMade(); }
std::size_t BulletHeapLargeBlocks() { return TheHeap().LargeBlocks(); }

}  // namespace platform::physics_detail
