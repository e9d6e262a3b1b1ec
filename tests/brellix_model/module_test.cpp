// Module: elements created on demand, channel slots per mode, orders and cell lookup, reset.
#include <gtest/gtest.h>

#include "brellix/model/module.h"

namespace brellix {
namespace {

// Each test gets its own 1 MiB pool set, default settings and a fresh module built over them.
// Members are constructed in declaration order, so the pools and settings exist before the module
// and are destroyed after it.
class ModuleTest : public ::testing::Test {
 protected:
  memory::Pools pools{1 << 20};
  PlayerSettings settings;
  Module module{pools, settings};
};

// Asking for sample 3 creates elements 0 to 3, so the count jumps from 0 to 4. Asking again for an
// existing element creates nothing. findSample only looks up and never grows the table.
TEST_F(ModuleTest, SampleAtCreatesEveryMissingElementUpToN) {
  EXPECT_EQ(module.sampleCount(), 0u);
  Sample* third = module.sampleAt(3);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(module.sampleCount(), 4u);
  EXPECT_EQ(module.findSample(3), third);
  EXPECT_EQ(module.sampleAt(1), module.findSample(1));
  EXPECT_EQ(module.sampleCount(), 4u);
  EXPECT_EQ(module.findSample(4), nullptr);  // lookups never create
  EXPECT_EQ(module.sampleCount(), 4u);
}

// Tracks and patterns are taken from the program heap. Reset must give back exactly what they
// took, so the available space returns to its first value and both counts drop to 0.
TEST_F(ModuleTest, ElementObjectsComeFromTheProgramHeapAndReturnOnReset) {
  const std::uint32_t before = pools.programHeap().available();
  ASSERT_NE(module.trackAt(300), nullptr);
  ASSERT_NE(module.patternAt(10), nullptr);
  EXPECT_LT(pools.programHeap().available(), before);
  module.reset();
  EXPECT_EQ(module.trackCount(), 0u);
  EXPECT_EQ(module.patternCount(), 0u);
  EXPECT_EQ(pools.programHeap().available(), before);
}

// One mode case: the channel count, the mono and spatial flags, and the slot count a new pattern
// is expected to get.
struct SlotCase {
  std::uint8_t channels;
  bool mono;
  bool spatial;
  std::uint8_t slots;
};

class PatternSlots : public ::testing::TestWithParam<SlotCase> {};

// Each case builds its own 64 KiB pools and sets the mode flags before the module is constructed.
// A new pattern starts with no rows and track 0 in slot 1.
TEST_P(PatternSlots, NewPatternGetsSlotsForTheMode) {
  memory::Pools pools(1 << 16);
  PlayerSettings settings;
  settings.monoMode = GetParam().mono;
  settings.spatialMode = GetParam().spatial;
  Module module(pools, settings);
  module.channelCount = GetParam().channels;
  Pattern* pattern = module.patternAt(1);
  ASSERT_NE(pattern, nullptr);
  EXPECT_EQ(pattern->slotCount(), GetParam().slots);
  EXPECT_EQ(pattern->rowCount(), 0);
  EXPECT_EQ(pattern->trackNumber(1), 0);
}

// With 4 channels the plain mode gives 4 slots, mono gives 8 and spatial gives 6. With 10 channels
// both modes give 10.
INSTANTIATE_TEST_SUITE_P(Modes, PatternSlots,
                         ::testing::Values(SlotCase{4, false, false, 4}, SlotCase{4, true, false, 8}, SlotCase{4, false, true, 6},
                                           SlotCase{8, true, false, 16}, SlotCase{5, false, true, 7},
                                           SlotCase{10, true, false, 10}, SlotCase{10, false, true, 10}));

// With 2 channels, slot 3 and slot 0 lie outside the pattern's block. Writes there are dropped and
// reads give track 0. Slot 1 was never set, so it also reads 0.
TEST_F(ModuleTest, PatternSlotsOutsideTheBlockReadAsTrackZero) {
  module.channelCount = 2;
  Pattern* p = module.patternAt(1);
  p->setTrackNumber(2, 700);
  p->setTrackNumber(3, 9);  // no third slot
  p->setTrackNumber(0, 9);
  EXPECT_EQ(p->trackNumber(2), 700);
  EXPECT_EQ(p->trackNumber(3), 0);
  EXPECT_EQ(p->trackNumber(0), 0);
  EXPECT_EQ(p->trackNumber(1), 0);
}

// Order 1 leads to pattern 2, whose slot 2 holds track 7. Order 2 names pattern 5, which is never
// created, so it has no pattern and gives an empty cell. Rows are 1-based: row 4 reads cells[3].
// Orders 0 and 300 fall outside the table. patternAt(2) made elements 0 to 2, so the count is 3.
TEST_F(ModuleTest, CellAtFollowsOrderPatternAndTrack) {
  module.channelCount = 2;
  module.setPatternNumberAt(1, 2);
  module.setPatternNumberAt(2, 5);  // never stored
  Pattern* p = module.patternAt(2);
  p->setRowCount(64);
  p->setTrackNumber(2, 7);
  TrackCells cells{};
  cells[3] = Cell{4, 508, 0, 11, 0x20};
  ASSERT_TRUE(module.trackAt(7)->build(cells));

  EXPECT_EQ(module.cellAt(1, 4, 2), (Cell{4, 508, 0, 11, 0x20}));
  EXPECT_EQ(module.cellAt(1, 4, 1), Cell{});
  EXPECT_EQ(module.cellAt(2, 4, 2), Cell{});
  EXPECT_EQ(module.patternForOrder(2), nullptr);
  EXPECT_EQ(module.cellAt(0, 4, 2), Cell{});
  EXPECT_EQ(module.cellAt(300, 4, 2), Cell{});
  EXPECT_EQ(module.patternCount(), 3u);
}

// Orders are 1-based with 256 entries. A write to order 257 is dropped and reads back 0. Reset
// clears both the pattern-number and the order-speed tables.
TEST_F(ModuleTest, OrderTablesAre256EntriesAndResetClearsThem) {
  module.setPatternNumberAt(256, 9);
  module.setPatternNumberAt(257, 9);
  module.setOrderSpeedAt(1, 3);
  EXPECT_EQ(module.patternNumberAt(256), 9);
  EXPECT_EQ(module.patternNumberAt(257), 0);
  EXPECT_EQ(module.orderSpeedAt(1), 3);
  module.reset();
  EXPECT_EQ(module.patternNumberAt(256), 0);
  EXPECT_EQ(module.orderSpeedAt(1), 0);
}

// The file name is cut to 8 characters and the extension to 4 including the dot, so ".WOWX"
// becomes ".WOW". Reset puts back first order 1, 256 orders, speed and tempo 1, no channels, and
// no load state or format.
TEST_F(ModuleTest, ResetRestoresTheInitialValues) {
  module.setTitle("Song");
  module.setFileName("LONGFILENAME", ".WOWX");
  module.firstOrder = 5;
  module.initialSpeed = 6;
  module.channelCount = 4;
  module.loadState = LoadState::loaded;
  EXPECT_EQ(module.title(), "Song");
  EXPECT_EQ(module.fileName(), "LONGFILE");
  EXPECT_EQ(module.fileExt(), ".WOW");
  module.reset();
  EXPECT_EQ(module.title(), "");
  EXPECT_EQ(module.fileExt(), "");
  EXPECT_EQ(module.firstOrder, 1);
  EXPECT_EQ(module.maxOrders, 256);
  EXPECT_EQ(module.initialSpeed, 1);
  EXPECT_EQ(module.initialTempo, 1);
  EXPECT_EQ(module.channelCount, 0);
  EXPECT_EQ(module.loadState, LoadState::none);
  EXPECT_EQ(module.formatId, FormatId::none);
  EXPECT_TRUE(module.hasOrderTable());
}

// The module lives in an inner scope, so its destructor runs before the pool is checked. The
// 70000-byte sample spans two blocks: 65520 bytes in data and the other 4480 in data2. Both blocks
// must return to the main pool along with names, patterns and tracks.
TEST(Module, EverythingGoesBackToThePoolsWhenDestroyed) {
  memory::Pools pools(1 << 20);
  PlayerSettings settings;
  const std::uint32_t before = pools.main().available();
  {
    Module module(pools, settings);
    module.channelCount = 4;
    module.setTitle("t");
    module.sampleAt(31)->setName("name");
    module.patternAt(3);
    TrackCells cells{};
    cells[0].effect = 1;
    module.trackAt(12)->build(cells);
    SampleHeader h;
    h.length = 70000;
    h.data = static_cast<std::int8_t*>(module.blocks().allocate(65520));
    h.data2 = static_cast<std::int8_t*>(module.blocks().allocate(70000 - 65520));
    ASSERT_TRUE(module.sampleAt(2)->setHeader(&h));
  }
  EXPECT_EQ(pools.main().available(), before);
}

// A 4 KiB pool cannot hold 5000 tracks, so creation stops partway and returns null. The tracks
// already made stay usable.
TEST(Module, OutOfMemoryMakesElementCreationReturnNil) {
  memory::Pools pools(4096);
  PlayerSettings settings;
  Module module(pools, settings);
  module.channelCount = 4;
  EXPECT_EQ(module.trackAt(5000), nullptr);
  EXPECT_LT(module.trackCount(), 5000u);
  EXPECT_NE(module.trackAt(1), nullptr);  // what was made is still there
}

}  // namespace
}  // namespace brellix
