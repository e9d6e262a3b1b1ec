// DOS-block pools on a machine whose int 21h is a small stand-in memory manager with
// conventional and upper blocks and the upper-memory link.
#include <gtest/gtest.h>

#include <vector>

#include "memory/dos_block_pool.h"
#include "memory/pools.h"
#include "pc/dos_calls.h"
#include "pc/machine.h"

namespace memory {
namespace {

struct Block {
  std::uint16_t segment;
  std::uint16_t paragraphs;
  bool upper;
  bool used = false;
};

// Just enough of DOS memory management: 48h (first fit, largest free block on failure),
// 49h, and 5802h/5803h; upper blocks are visible only while the link is on.
class StandInDos {
 public:
  StandInDos(pc::Machine& machine, std::vector<Block> blocks) : blocks_(std::move(blocks)) {
    machine.setVector(0x21, machine.registerHandler([this](pc::Registers& r) { call(r); }));
  }
  bool linkOn = false;
  int linkChanges = 0;
  std::vector<Block> blocks_;

 private:
  void fail(pc::Registers& r, std::uint16_t error) {
    r.ax = error;
    r.setCarry(true);
  }
  void call(pc::Registers& r) {
    switch (r.ax >> 8) {
      case 0x48: {
        std::uint16_t largest = 0;
        for (Block& b : blocks_) {
          if (b.used || (b.upper && !linkOn)) continue;
          if (b.paragraphs >= r.bx) {
            b.used = true;
            r.ax = b.segment;
            return;
          }
          largest = std::max(largest, b.paragraphs);
        }
        r.bx = largest;
        return fail(r, pc::dos::kInsufficientMemory);
      }
      case 0x49:
        for (Block& b : blocks_)
          if (b.segment == r.es && b.used) {
            b.used = false;
            return;
          }
        return fail(r, pc::dos::kInvalidBlock);
      case 0x58:
        if (r.al() == 0x02) {
          r.ax = linkOn ? 1 : 0;
          return;
        }
        if (r.al() == 0x03) {
          linkOn = r.bx != 0;
          ++linkChanges;
          return;
        }
        return fail(r, pc::dos::kInvalidFunction);
      default:
        return fail(r, pc::dos::kInvalidFunction);
    }
  }
};

constexpr std::uint16_t kParagraphsPerKb = 64;

TEST(DosBlockPool, LargestBlockFirstAndTheLinkRestored) {
  pc::Machine machine;
  StandInDos dos(machine, {{0x2000, 20 * kParagraphsPerKb, false}, {0xC800, 100 * kParagraphsPerKb, true}});
  Pools pools(1 << 20);
  pools.gatherMemory(machine);
  ASSERT_EQ(pools.dosBlocks().memberCount(), 2u);
  EXPECT_EQ(pools.dosBlocks().member(0).size(), 100u * 1024u);
  EXPECT_EQ(pools.dosBlocks().member(1).size(), 20u * 1024u);
  EXPECT_FALSE(dos.linkOn);

  // A 30 KB request comes from the upper block, whose bytes are machine memory.
  auto* p = static_cast<std::uint8_t*>(pools.main().allocate(30 * 1024));
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(pools.dosBlocks().member(0).contains(p));
  EXPECT_EQ(p, machine.memory().data(0xC8000));
  p[5] = 0x5A;
  EXPECT_EQ(machine.memory().read8(0xC8005), 0x5A);

  // Freed through the main list, it goes back to the upper block.
  pools.main().release(p, 30 * 1024);
  EXPECT_EQ(pools.dosBlocks().member(0).available(), 100u * 1024u);
}

TEST(DosBlockPool, RequestThatFitsNoDosBlockComesFromTheProgramHeap) {
  pc::Machine machine;
  StandInDos dos(machine, {{0x2000, 20 * kParagraphsPerKb, false}, {0xC800, 50 * kParagraphsPerKb, true}});
  Pools pools(1 << 20);
  pools.gatherMemory(machine);
  void* p = pools.main().allocate(64000);
  EXPECT_TRUE(pools.programHeap().contains(p));
  EXPECT_EQ(pools.programHeap().largest(), (1u << 20) - 64000u);
}

TEST(DosBlockPool, BlocksGoBackToDosWithTheLinkOn) {
  pc::Machine machine;
  StandInDos dos(machine, {{0xC800, 10 * kParagraphsPerKb, true}});
  {
    Pools pools(4096);
    pools.gatherMemory(machine);
    EXPECT_TRUE(dos.blocks_[0].used);
  }
  EXPECT_FALSE(dos.blocks_[0].used);  // only visible, hence freeable, with the link on
  EXPECT_FALSE(dos.linkOn);
}

TEST(DosBlockPool, NoDosMeansNoBlocks) {
  pc::Machine machine;
  Pools pools(4096);
  pools.gatherMemory(machine);
  EXPECT_EQ(pools.dosBlocks().memberCount(), 0u);
  EXPECT_NE(pools.main().allocate(100), nullptr);
}

}  // namespace
}  // namespace memory
