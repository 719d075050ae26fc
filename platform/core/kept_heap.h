// Memory for the C libraries underneath that make and free small blocks all the time (the physics
// library's pair algorithms, the database's statements): freed blocks go into lists by size and
// are handed out again, small sizes cut from slabs, so a warm game asks the system heap for
// nothing. Blocks go back to the system only with the heap: the lists hold the busiest moment's
// worth.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>

namespace platform {

class KeptHeap {
public:
  KeptHeap() = default;
  KeptHeap(const KeptHeap&) = delete;
  KeptHeap& operator=(const KeptHeap&) = delete;
  // Gives the slabs back: every small block of this heap goes with them.
  ~KeptHeap();

  // Aligned as malloc aligns (16 bytes); null when the system has no memory left.
  void* Allocate(std::size_t size);
  // Takes a block of this heap, or null.
  void Release(void* block);
  // Makes sure at least `count` blocks for Allocate(size) are free now (cutting slabs if fewer
  // are): room taken ahead, when the owner knows what its library will need at its busiest, so
  // a later peak finds it kept. Sizes too large for the lists are not kept. False when the system
  // has no memory left.
  bool Reserve(std::size_t size, std::size_t count);
  // Free blocks kept for Allocate(size).
  std::size_t FreeBlocks(std::size_t size);
  // What the block can hold: at least what was asked for.
  static std::size_t SizeOf(const void* block);
  // What Allocate(size) would make room for.
  static std::size_t RoundUp(std::size_t size);
  // The list Allocate(size) takes from, from 0 (the smallest blocks) to kClasses - 1; -1 for a
  // size too large for the lists.
  static int SizeClass(std::size_t size);

  // Blocks taken from the system so far (the small ones counted one by one, cut from slabs), and
  // blocks too large for the lists that went to the system directly.
  std::size_t BlocksMade() const { return made_.load(std::memory_order_relaxed); }
  std::size_t LargeBlocks() const { return large_.load(std::memory_order_relaxed); }

  static constexpr int kClasses = 12;  // 32 bytes to 64 KiB, a 16-byte header included

private:
  struct FreeBlock {
    FreeBlock* next;
  };
  // Cuts a slab for class c into free blocks; returns one of them (not listed) when `take`.
  void* CutSlab(int c, bool take);
  std::mutex mutex_;
  FreeBlock* lists_[kClasses] = {};
  std::size_t free_[kClasses] = {};  // the length of each list
  void* slabs_ = nullptr;            // each slab starts with the address of the one made before it
  std::atomic<std::size_t> made_{0};
  std::atomic<std::size_t> large_{0};
};

// Whether the libraries are given kept heaps: not in sanitizer builds, which must see the
// libraries' own memory errors.
constexpr bool kKeptHeapsForLibraries =
#if defined(__SANITIZE_ADDRESS__)
    false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    false;
#else
    true;
#endif
#else
    true;
#endif

}  // namespace platform
