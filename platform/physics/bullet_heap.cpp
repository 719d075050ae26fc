#include "platform/physics/bullet_heap.h"

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#define CHOMPTON_KEEP_BULLET_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CHOMPTON_KEEP_BULLET_ALLOCATOR 1
#endif
#endif

namespace platform::physics_detail {
namespace {

// Every block starts with a header naming its size class; 16 bytes keep what follows aligned as
// malloc's own blocks are (the library aligns further itself where it needs to).
constexpr std::size_t kHeader = 16;
constexpr std::size_t kSmallest = 32;
constexpr int kClasses = 12;  // 32 bytes to 64 KiB, header included
constexpr std::uint32_t kLarge = 0xffffffffu;

struct FreeBlock {
  FreeBlock* next;
};

struct Heap {
  std::mutex mutex;
  FreeBlock* lists[kClasses] = {};
  std::atomic<std::size_t> made{0};
  std::atomic<std::size_t> large{0};
};

// Never destroyed: the library frees the last of its objects during the process's exit, after
// static destructors may have run.
Heap& TheHeap() {
  static Heap* heap = new Heap;
  return *heap;
}

int ClassOf(std::size_t total) {
  std::size_t size = kSmallest;
  for (int c = 0; c < kClasses; ++c, size <<= 1) {
    if (total <= size) return c;
  }
  return -1;
}

[[maybe_unused]] void* Allocate(std::size_t size) {
  Heap& heap = TheHeap();
  const int c = ClassOf(size + kHeader);
  unsigned char* block = nullptr;
  if (c < 0) {
    block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (block == nullptr) return nullptr;
    heap.large.fetch_add(1, std::memory_order_relaxed);
    *reinterpret_cast<std::uint32_t*>(block) = kLarge;
    return block + kHeader;
  }
  {
    std::lock_guard<std::mutex> lock(heap.mutex);
    if (FreeBlock* kept = heap.lists[c]) {
      heap.lists[c] = kept->next;
      block = reinterpret_cast<unsigned char*>(kept);
    }
  }
  if (block == nullptr) {
    block = static_cast<unsigned char*>(std::malloc(kSmallest << c));
    if (block == nullptr) return nullptr;
    heap.made.fetch_add(1, std::memory_order_relaxed);
  }
  *reinterpret_cast<std::uint32_t*>(block) = static_cast<std::uint32_t>(c);
  return block + kHeader;
}

[[maybe_unused]] void Release(void* memory) {
  if (memory == nullptr) return;
  unsigned char* block = static_cast<unsigned char*>(memory) - kHeader;
  const std::uint32_t c = *reinterpret_cast<const std::uint32_t*>(block);
  if (c == kLarge) {
    std::free(block);
    return;
  }
  Heap& heap = TheHeap();
  std::lock_guard<std::mutex> lock(heap.mutex);
  auto* kept = reinterpret_cast<FreeBlock*>(block);
  kept->next = heap.lists[c];
  heap.lists[c] = kept;
}

// Before main, ahead of any object of the library.
[[maybe_unused]] const bool installedAtStart = (InstallBulletHeap(), true);

}  // namespace

void InstallBulletHeap() {
#if !defined(CHOMPTON_KEEP_BULLET_ALLOCATOR)
  static const bool once = (btAlignedAllocSetCustom(&Allocate, &Release), true);
  (void)once;
#endif
}

bool BulletHeapInstalled() {
#if defined(CHOMPTON_KEEP_BULLET_ALLOCATOR)
  return false;
#else
  return true;
#endif
}

std::size_t BulletHeapBlocksMade() { return TheHeap().made.load(std::memory_order_relaxed); }
std::size_t BulletHeapLargeBlocks() { return TheHeap().large.load(std::memory_order_relaxed); }

}  // namespace platform::physics_detail
