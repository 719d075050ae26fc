#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/core/core.h"

using platform::KeptHeap;

namespace {

// Blocks of every kind of size are aligned, hold what was asked for (RoundUp says how much), and
// come back from the lists once released; only the sizes the lists cannot hold go to the system.
TEST(KeptHeap, BlocksHoldTheirSizeAndAreHandedOutAgainOnceReleased) {
  KeptHeap heap;
  const std::size_t sizes[] = {0, 1, 15, 16, 17, 100, 1000, 4000, 40000, 65000, 70000, 1 << 20};
  std::vector<void*> blocks;
  for (const std::size_t size : sizes) {
    void* block = heap.Allocate(size);
    ASSERT_NE(block, nullptr) << size;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u) << size;
    EXPECT_GE(KeptHeap::SizeOf(block), size) << size;
    EXPECT_EQ(KeptHeap::SizeOf(block), KeptHeap::RoundUp(size)) << size;
    std::memset(block, 0xab, KeptHeap::SizeOf(block));
    blocks.push_back(block);
  }
  EXPECT_EQ(heap.LargeBlocks(), 2u);  // 70000 and 1 MiB
  for (void* block : blocks) heap.Release(block);
  heap.Release(nullptr);

  const std::size_t made = heap.BlocksMade();
  for (int round = 0; round < 3; ++round) {
    blocks.clear();
    for (const std::size_t size : sizes) blocks.push_back(heap.Allocate(size));
    for (void* block : blocks) heap.Release(block);
  }
  EXPECT_EQ(heap.BlocksMade(), made);
  EXPECT_EQ(heap.LargeBlocks(), 8u);  // the large ones are the system's each time
}

// A list that runs dry is refilled from a slab cut into blocks: each block is its own memory.
TEST(KeptHeap, SmallBlocksCutFromSlabsDoNotOverlap) {
  KeptHeap heap;
  std::vector<unsigned char*> blocks;
  for (int i = 0; i < 3000; ++i) {
    auto* block = static_cast<unsigned char*>(heap.Allocate(40));
    std::memset(block, i & 0xff, 40);
    blocks.push_back(block);
  }
  for (int i = 0; i < 3000; ++i) EXPECT_EQ(blocks[i][39], static_cast<unsigned char>(i & 0xff)) << i;
  for (unsigned char* block : blocks) heap.Release(block);
}

// Room reserved ahead is what later allocations of that size take, without a new slab; other
// sizes and sizes too large for the lists are not touched.
TEST(KeptHeap, ReservedRoomServesTheNextAllocationsOfThatSize) {
  KeptHeap heap;
  EXPECT_EQ(heap.FreeBlocks(700), 0u);
  ASSERT_TRUE(heap.Reserve(700, 100));  // 1 KiB blocks, 64 to a slab: two slabs
  EXPECT_EQ(heap.FreeBlocks(700), 128u);
  EXPECT_EQ(heap.FreeBlocks(1000), 128u) << "the same size class";
  EXPECT_EQ(heap.FreeBlocks(100), 0u);
  EXPECT_EQ(KeptHeap::SizeClass(700), KeptHeap::SizeClass(1000));
  EXPECT_EQ(KeptHeap::SizeClass(KeptHeap::RoundUp(700) + 1), KeptHeap::SizeClass(700) + 1);
  EXPECT_EQ(KeptHeap::SizeClass(1 << 20), -1);
  const std::size_t made = heap.BlocksMade();
  EXPECT_EQ(made, 128u);
  ASSERT_TRUE(heap.Reserve(700, 128));
  ASSERT_TRUE(heap.Reserve(1 << 20, 4));
  EXPECT_EQ(heap.BlocksMade(), made) << "already there; and large sizes are the system's";
  std::vector<void*> blocks;
  for (int i = 0; i < 128; ++i) blocks.push_back(heap.Allocate(600 + i));
  EXPECT_EQ(heap.BlocksMade(), made);
  EXPECT_EQ(heap.FreeBlocks(700), 0u);
  blocks.push_back(heap.Allocate(700));  // the next one cuts a slab
  EXPECT_EQ(heap.BlocksMade(), made + 64);
  EXPECT_EQ(heap.FreeBlocks(700), 63u);
  for (void* block : blocks) heap.Release(block);
  EXPECT_EQ(heap.FreeBlocks(700), 192u);
}

}  // namespace
