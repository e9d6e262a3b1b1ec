// The first-fit heap of one region: limits, reuse of freed blocks, merging, strings.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "memory/program_heap_pool.h"

namespace memory {
namespace {

// A 100000-byte region: zero bytes and anything above kMaxRequest give null, and the largest
// request leaves 100000 - 65520 = 34480 bytes, so 40000 no longer fits while 30000 does.
TEST(HeapPool, RefusesEmptyAndOversizedRequestsAndFullRegions) {
  ProgramHeapPool pool(100000);
  EXPECT_EQ(pool.allocate(0), nullptr);
  EXPECT_EQ(pool.allocate(MemoryPool::kMaxRequest + 1), nullptr);
  void* big = pool.allocate(MemoryPool::kMaxRequest);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(pool.largest(), 100000u - 65520u);
  EXPECT_EQ(pool.allocate(40000), nullptr);  // more than is left
  EXPECT_NE(pool.allocate(30000), nullptr);
}

TEST(HeapPool, BlocksDoNotOverlapAndAreRoundedToGranules) {
  ProgramHeapPool pool(4096);
  auto* a = static_cast<std::uint8_t*>(pool.allocate(3));
  auto* b = static_cast<std::uint8_t*>(pool.allocate(10));
  auto* c = static_cast<std::uint8_t*>(pool.allocate(1));
  ASSERT_TRUE(a && b && c);
  // Sizes round up to 8-byte granules: 3 takes 8, 10 takes 16 and 1 takes 8, so the blocks lie
  // back to back and use 32 bytes in all.
  EXPECT_EQ(b - a, 8);
  EXPECT_EQ(c - b, 16);
  EXPECT_EQ(pool.available(), 4096u - 32u);
}

TEST(HeapPool, FreedBlockIsReusedFirstFitAndSplit) {
  ProgramHeapPool pool(4096);
  void* a = pool.allocate(64);
  void* b = pool.allocate(64);
  void* guard = pool.allocate(8);
  ASSERT_TRUE(a && b && guard);
  // The freed block has live b after it, so it goes on the free list rather than back to the bump
  // area.
  pool.free(a, 64);
  EXPECT_EQ(pool.freeBlockCount(), 1u);
  void* small = pool.allocate(16);
  EXPECT_EQ(small, a);  // first fit takes the front of the freed block
  // The 48 bytes exactly fill what the 16-byte request left of the 64, so no free block remains.
  void* rest = pool.allocate(48);
  EXPECT_EQ(rest, static_cast<std::uint8_t*>(a) + 16);
  EXPECT_EQ(pool.freeBlockCount(), 0u);
}

TEST(HeapPool, NeighbouringFreeBlocksMergeAndTheTopComesBack) {
  ProgramHeapPool pool(4096);
  void* a = pool.allocate(32);
  void* b = pool.allocate(32);
  void* c = pool.allocate(32);
  void* d = pool.allocate(32);
  pool.free(a, 32);
  pool.free(c, 32);
  EXPECT_EQ(pool.freeBlockCount(), 2u);
  pool.free(b, 32);  // joins a and c into one block
  EXPECT_EQ(pool.freeBlockCount(), 1u);
  // The merged block spans a, b and c, 3 × 32 = 96 bytes, so a 96-byte request lands at a.
  EXPECT_EQ(pool.allocate(96), a);
  pool.free(a, 96);
  pool.free(d, 32);  // the last block: everything returns to the bump area
  EXPECT_EQ(pool.freeBlockCount(), 0u);
  // With d gone, the free block below it is taken in too: the free list is empty and the top is
  // back at zero.
  EXPECT_EQ(pool.heapTop(), 0u);
  EXPECT_EQ(pool.available(), 4096u);
}

TEST(HeapPool, IgnoresForeignPointersAndDoubleFrees) {
  ProgramHeapPool pool(4096);
  void* a = pool.allocate(32);
  void* b = pool.allocate(32);
  std::uint8_t outside[16];
  // Only exact block starts inside the region count; the foreign array, the offset pointer and the
  // second free of a are ignored, so only b's 32 bytes stay in use.
  pool.free(outside, 16);
  pool.free(static_cast<std::uint8_t*>(a) + 3, 8);  // not a block start
  pool.free(a, 32);
  pool.free(a, 32);
  EXPECT_EQ(pool.freeBlockCount(), 1u);
  EXPECT_EQ(pool.available(), 4096u - 32u);
  EXPECT_TRUE(pool.contains(b));
  EXPECT_FALSE(pool.contains(outside));
}

TEST(HeapPool, ManyMixedAllocationsKeepTheirContents) {
  ProgramHeapPool pool(1 << 20);
  std::vector<std::pair<std::uint8_t*, std::uint32_t>> live;
  std::uint32_t seed = 12345;
  // A fixed-seed linear congruential generator keeps the run repeatable; about two steps in three
  // allocate, and each block is filled with its size's low byte and checked before it is freed.
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int step = 0; step < 4000; ++step) {
    if (live.empty() || next() % 3 != 0) {
      std::uint32_t size = 1 + next() % 3000;
      auto* p = static_cast<std::uint8_t*>(pool.allocate(size));
      // A request the pool cannot meet is skipped, not treated as an error.
      if (!p) continue;
      std::memset(p, static_cast<int>(size & 0xFF), size);
      live.emplace_back(p, size);
    } else {
      std::size_t i = next() % live.size();
      auto [p, size] = live[i];
      for (std::uint32_t k = 0; k < size; ++k) ASSERT_EQ(p[k], size & 0xFF);
      pool.free(p, size);
      live.erase(live.begin() + static_cast<long>(i));
    }
  }
  for (auto [p, size] : live) pool.free(p, size);
  EXPECT_EQ(pool.available(), 1u << 20);
  EXPECT_EQ(pool.freeBlockCount(), 0u);
}

TEST(HeapPool, StringsAreLengthPrefixedAndCutTo255) {
  ProgramHeapPool pool(4096);
  // The first byte holds the length, so text over 255 characters is cut; disposeString frees the
  // block and nulls the pointer, giving back all 4096 bytes.
  std::uint8_t* s = pool.newString("hello");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s[0], 5);
  EXPECT_EQ(storedText(s), "hello");
  std::uint8_t* longText = pool.newString(std::string(300, 'x'));
  EXPECT_EQ(storedText(longText).size(), 255u);
  pool.disposeString(s);
  pool.disposeString(longText);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(pool.available(), 4096u);
}

}  // namespace
}  // namespace memory
