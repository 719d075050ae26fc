/*
 * Hands out small memory blocks from free lists, one for each power-of-two size, and passes larger
 * requests straight to malloc. Allocate pops a list and cuts a new slab when that list is empty;
 * Release reads the header in front of the block to find the list to push it back on. One mutex
 * guards the lists, their lengths and the slab chain, while the two counters are atomics.
 */
#include "platform/core/kept_heap.h"

#include <cstdint>
#include <cstdlib>

namespace platform {
namespace {

// Every block starts with a header: its size class and, for a large block, its size. 16 bytes
// keep what follows aligned as malloc's blocks are.
struct Header {
  std::uint32_t sizeClass;
  std::uint32_t unused;
  std::uint64_t size;
};
static_assert(sizeof(Header) == 16);

constexpr std::size_t kSmallest = 32;
constexpr std::uint32_t kLarge = 0xffffffffu;
// An empty list is refilled with a slab of this size cut into blocks.
constexpr std::size_t kSlab = 64 * 1024;
constexpr std::size_t kSlabLink = 16;

// The total includes the header: a request for 100 bytes arrives as 116, passes over 32 and 64 and
// lands in class 2, whose blocks are 128 bytes.
int ClassOf(std::size_t total) {
  std::size_t size = kSmallest;
  for (int c = 0; c < KeptHeap::kClasses; ++c, size <<= 1) {
    if (total <= size) return c;
  }
  return -1;
}

const Header& HeaderOf(const void* block) { return *(static_cast<const Header*>(block) - 1); }

}  // namespace

KeptHeap::~KeptHeap() {
  while (slabs_ != nullptr) {
    // The link lives inside the slab, so it has to be read before the slab is freed.
    void* before = *static_cast<void**>(slabs_);
    std::free(slabs_);
    slabs_ = before;
  }
}

void* KeptHeap::CutSlab(int c, bool take) {
  const std::size_t blockSize = kSmallest << c;
  // Class 0 gets 65536 / 32 = 2048 blocks from a slab, the 64 KiB class a single one.
  const std::size_t count = blockSize < kSlab ? kSlab / blockSize : 1;
  // The slab's first 16 bytes link it to the one before, so the heap can give them all back.
  auto* slab = static_cast<unsigned char*>(std::malloc(kSlabLink + blockSize * count));
  if (slab == nullptr) return nullptr;
  unsigned char* raw = slab + kSlabLink;
  made_.fetch_add(count, std::memory_order_relaxed);
  // The mutex is not recursive, so callers must have let go of it before they come here.
  std::lock_guard<std::mutex> lock(mutex_);
  *reinterpret_cast<void**>(slab) = slabs_;
  slabs_ = slab;
  // Listed from the last block down, so that they are handed out in rising address order. Block 0
  // goes to the caller or is listed below.
  for (std::size_t i = count - 1; i > 0; --i) {
    auto* spare = reinterpret_cast<FreeBlock*>(raw + i * blockSize);
    spare->next = lists_[c];
    lists_[c] = spare;
    ++free_[c];
  }
  if (!take) {
    auto* first = reinterpret_cast<FreeBlock*>(raw);
    first->next = lists_[c];
    lists_[c] = first;
    ++free_[c];
  }
  return raw;
}

void* KeptHeap::Allocate(std::size_t size) {
  const int c = ClassOf(size + sizeof(Header));
  if (c < 0) {
    auto* header = static_cast<Header*>(std::malloc(size + sizeof(Header)));
    if (header == nullptr) return nullptr;
    large_.fetch_add(1, std::memory_order_relaxed);
    *header = Header{kLarge, 0, size};
    return header + 1;
  }
  unsigned char* raw = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (FreeBlock* kept = lists_[c]) {
      lists_[c] = kept->next;
      --free_[c];
      raw = reinterpret_cast<unsigned char*>(kept);
    }
  }
  if (raw == nullptr) {
    raw = static_cast<unsigned char*>(CutSlab(c, true));
    if (raw == nullptr) return nullptr;
  }
  auto* header = reinterpret_cast<Header*>(raw);
  *header = Header{static_cast<std::uint32_t>(c), 0, 0};
  return header + 1;
}

void KeptHeap::Release(void* block) {
  if (block == nullptr) return;
  auto* header = static_cast<Header*>(block) - 1;
  if (header->sizeClass == kLarge) {
    std::free(header);
    return;
  }
  // The class is read before the link is written, because the link overwrites the start of the
  // header. Allocate writes the header anew when the block goes out again.
  const std::uint32_t c = header->sizeClass;
  std::lock_guard<std::mutex> lock(mutex_);
  auto* kept = reinterpret_cast<FreeBlock*>(header);
  kept->next = lists_[c];
  lists_[c] = kept;
  ++free_[c];
}

bool KeptHeap::Reserve(std::size_t size, std::size_t count) {
  const int c = ClassOf(size + sizeof(Header));
  if (c < 0) return true;
  while (FreeBlocks(size) < count) {
    if (CutSlab(c, false) == nullptr) return false;
  }
  return true;
}

std::size_t KeptHeap::FreeBlocks(std::size_t size) {
  const int c = ClassOf(size + sizeof(Header));
  if (c < 0) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  return free_[c];
}

std::size_t KeptHeap::SizeOf(const void* block) {
  const Header& header = HeaderOf(block);
  if (header.sizeClass == kLarge) return static_cast<std::size_t>(header.size);
  return (kSmallest << header.sizeClass) - sizeof(Header);
}

int KeptHeap::SizeClass(std::size_t size) { return ClassOf(size + sizeof(Header)); }

// For 100 bytes this gives 128 - 16 = 112; past the last class it rounds up to a multiple of 8.
std::size_t KeptHeap::RoundUp(std::size_t size) {
  const int c = ClassOf(size + sizeof(Header));
  return c < 0 ? (size + 7) / 8 * 8 : (kSmallest << c) - sizeof(Header);
}

}  // namespace platform
