// Memory blocks in a real MCB chain: allocation, largest-block reporting, resizing, the
// allocation strategy and the upper-memory link.
#include "dos_fixture.h"

namespace pc::testing {
namespace {

// 128 KB of conventional memory and 128 KB of upper memory: the upper block is the larger one.
class MemoryTest : public DosTest {
 protected:
  MemoryTest() : DosTest(settingsWith(128, 128)) {}

  static constexpr std::uint16_t kConventionalFree = 0x2000 - 1 - doslayout::kFirstMcb - 1;  // below the link block
  static constexpr std::uint16_t kUpperFree = 0x2000 - 1;

  std::uint16_t largest() {
    std::uint16_t max = 0;
    EXPECT_EQ(dos::allocate(machine, 0xFFFF, &max).error, dos::kInsufficientMemory);
    return max;
  }

  // Walks the chain in memory as a program would and checks every signature.
  int chainLength() {
    std::uint16_t mcb = machine.memory().read16((std::uint32_t{doslayout::kDataSegment} << 4) + doslayout::kListOfLists - 2);
    for (int n = 1; n < 100; ++n) {
      std::uint8_t type = machine.memory().read8(std::uint32_t{mcb} << 4);
      if (type != 'M' && type != 'Z') return -1;
      if (type == 'Z') return n;
      mcb = static_cast<std::uint16_t>(mcb + 1 + machine.memory().read16((std::uint32_t{mcb} << 4) + 3));
    }
    return -1;
  }
};

TEST_F(MemoryTest, TooLargeRequestFailsWithTheLargestBlock) {
  std::uint16_t max = 0;
  dos::Result r = dos::allocate(machine, 62500, &max);
  EXPECT_EQ(r.error, dos::kInsufficientMemory);
  EXPECT_EQ(max, kConventionalFree);
  dos::Result block = dos::allocate(machine, max);
  ASSERT_TRUE(block.ok());
  EXPECT_EQ(block.value, doslayout::kFirstMcb + 1);
  EXPECT_EQ(largest(), 0);
  EXPECT_TRUE(dos::free(machine, block.value).ok());
  EXPECT_EQ(largest(), kConventionalFree);
}

TEST_F(MemoryTest, UpperMemoryJoinsOnlyWhileLinked) {
  EXPECT_EQ(dos::upperMemoryLink(machine).value, 0);
  EXPECT_EQ(chainLength(), 1);
  ASSERT_TRUE(dos::setUpperMemoryLink(machine, true).ok());
  EXPECT_EQ(dos::upperMemoryLink(machine).value, 1);
  EXPECT_EQ(chainLength(), 3);  // conventional, the link block over the adapter area, upper
  EXPECT_EQ(largest(), kUpperFree);
  dos::Result upper = dos::allocate(machine, kUpperFree);
  ASSERT_TRUE(upper.ok());
  EXPECT_GE(upper.value, 0xC000);
  EXPECT_EQ(largest(), kConventionalFree);
  // Unlinked, the upper block is out of reach for new requests but can still be freed.
  ASSERT_TRUE(dos::setUpperMemoryLink(machine, false).ok());
  EXPECT_EQ(dos::upperMemoryLink(machine).value, 0);
  EXPECT_TRUE(dos::free(machine, upper.value).ok());
  ASSERT_TRUE(dos::setUpperMemoryLink(machine, true).ok());
  EXPECT_EQ(largest(), kUpperFree);
}

TEST_F(MemoryTest, WithoutUpperMemoryTheLinkCannotBeSet) {
  Machine plain(settingsWith(640, 0));
  installDos(plain);
  EXPECT_FALSE(dos::setUpperMemoryLink(plain, true).ok());
  EXPECT_EQ(dos::upperMemoryLink(plain).value, 0);
  std::uint16_t max = 0;
  dos::allocate(plain, 0xFFFF, &max);
  EXPECT_EQ(max, 0xA000 - doslayout::kFirstMcb - 1);
}

TEST_F(MemoryTest, ResizeGrowsIntoFreeNeighbourAndReportsTheLimit) {
  dos::Result a = dos::allocate(machine, 0x100);
  dos::Result b = dos::allocate(machine, 0x100);
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(b.value, a.value + 0x101);
  std::uint16_t max = 0;
  EXPECT_EQ(dos::resize(machine, a.value, 0x200, &max).error, dos::kInsufficientMemory);
  EXPECT_EQ(max, 0x100);
  ASSERT_TRUE(dos::free(machine, b.value).ok());
  EXPECT_TRUE(dos::resize(machine, a.value, 0x200).ok());
  EXPECT_TRUE(dos::resize(machine, a.value, 0x10).ok());
  EXPECT_EQ(largest(), kConventionalFree - 0x11);
  EXPECT_EQ(dos::free(machine, 0x1234).error, dos::kInvalidBlock);
  EXPECT_EQ(chainLength(), 2);
}

TEST_F(MemoryTest, StrategiesChooseTheBlock) {
  // Free holes of 0x40 and 0x20 paragraphs, then the rest.
  dos::Result h1 = dos::allocate(machine, 0x40), k1 = dos::allocate(machine, 1);
  dos::Result h2 = dos::allocate(machine, 0x20), k2 = dos::allocate(machine, 1);
  ASSERT_TRUE(h1.ok() && k1.ok() && h2.ok() && k2.ok());
  dos::free(machine, h1.value);
  dos::free(machine, h2.value);
  struct Case {
    std::uint16_t strategy;
    std::uint16_t expected;
  } cases[] = {{0, h1.value}, {1, h2.value}};
  for (const auto& c : cases) {
    ASSERT_TRUE(dos::setAllocationStrategy(machine, c.strategy).ok());
    EXPECT_EQ(dos::allocationStrategy(machine).value, c.strategy);
    dos::Result r = dos::allocate(machine, 0x10);
    EXPECT_EQ(r.value, c.expected) << "strategy " << c.strategy;
    dos::free(machine, r.value);
  }
  ASSERT_TRUE(dos::setAllocationStrategy(machine, 2).ok());
  dos::Result last = dos::allocate(machine, 0x10);
  EXPECT_EQ(last.value + 0x10, 0x2000 - 1);  // the top of conventional memory
  ASSERT_TRUE(dos::setUpperMemoryLink(machine, true).ok());
  ASSERT_TRUE(dos::setAllocationStrategy(machine, 0x80).ok());
  EXPECT_GE(dos::allocate(machine, 0x10).value, 0xC000);
  EXPECT_EQ(dos::setAllocationStrategy(machine, 0xC0).error, dos::kInvalidFunction);
}

TEST_F(MemoryTest, DamagedChainIsReportedNotFollowed) {
  machine.memory().write8(std::uint32_t{doslayout::kFirstMcb} << 4, 0x00);
  EXPECT_EQ(dos::allocate(machine, 1).error, 7);
  EXPECT_EQ(dos::setUpperMemoryLink(machine, true).error, 7);
}

}  // namespace
}  // namespace pc::testing
