// Pool lists: order of allocation, frees going home, totals, and the program's pool set.
#include <gtest/gtest.h>

#include <memory>

#include "memory/pool_list.h"
#include "memory/pools.h"
#include "memory/program_heap_pool.h"

namespace memory {
namespace {

// Members are tried in insertion order: 512 bytes fit the 1024-byte pool, 64000 only the
// 70000-byte one.
TEST(PoolList, AllocatesFromTheFirstMemberThatFitsAndFreesIntoTheOwner) {
  ProgramHeapPool small(1024), large(70000);
  PoolList list;
  list.insert(small);
  list.insert(large);
  void* a = list.allocate(512);
  EXPECT_TRUE(small.contains(a));
  void* b = list.allocate(64000);  // fits only the second member
  EXPECT_TRUE(large.contains(b));
  EXPECT_EQ(list.allocate(MemoryPool::kMaxRequest + 1), nullptr);
  EXPECT_EQ(list.size(), 1024u + 70000u);
  // largest is the biggest free block of any member: 70000 - 64000 = 6000 beats the 512 left in
  // small.
  EXPECT_EQ(list.largest(), 70000u - 64000u);
  // release gives b back to the member that holds it and sets the caller's pointer to null.
  list.release(b, 64000);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(large.available(), 70000u);
  EXPECT_EQ(list.available(), 512u + 70000u);
  EXPECT_FALSE(list.contains(b));
}

TEST(PoolList, FreeOfAnUnknownPointerOnlyClearsIt) {
  PoolList list;
  ProgramHeapPool pool(1024);
  list.insert(pool);
  std::uint8_t outside[8];
  std::uint8_t* p = outside;
  list.release(p, 8);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(pool.available(), 1024u);
}

TEST(PoolList, OwnedMembersGoWithTheList) {
  PoolList list;
  // The list takes ownership of a pool passed as unique_ptr; after remove it has no member, so
  // every allocation fails.
  list.insert(std::make_unique<ProgramHeapPool>(2048));
  EXPECT_EQ(list.memberCount(), 1u);
  MemoryPool& member = list.member(0);
  list.remove(member);
  EXPECT_EQ(list.memberCount(), 0u);
  EXPECT_EQ(list.allocate(8), nullptr);
}

TEST(Pools, MainListServesFromTheProgramHeapWhenThereAreNoDosBlocks) {
  Pools pools(1 << 16);
  // Without gatherMemory there are no DOS blocks, so the main list falls through to the program
  // heap.
  void* p = pools.main().allocate(1000);
  EXPECT_TRUE(pools.programHeap().contains(p));
  EXPECT_EQ(pools.dosBlocks().memberCount(), 0u);
  pools.main().release(p, 1000);
  EXPECT_EQ(pools.programHeap().largest(), 1u << 16);
}

}  // namespace
}  // namespace memory
