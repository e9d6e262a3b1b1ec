// Track building: which rows the two blocks keep and what comes back for every row.
#include <gtest/gtest.h>

#include "brellix/model/track.h"
#include "memory/program_heap_pool.h"

namespace brellix {
namespace {

// Each test gets a fresh 65536-byte pool, a Track that allocates from it and 256 value-initialized
// (empty) cells. Members are built in declaration order, so the pool exists before the Track that
// takes it.
class TrackTest : public ::testing::Test {
 protected:
  memory::ProgramHeapPool pool{1 << 16};
  Track track{pool};
  TrackCells cells{};
};

// With no non-empty row, both blocks report first row 0 and count 0. Rows 0 through 256 all read
// back as an empty Cell, which covers the rows on both sides of the valid range.
TEST_F(TrackTest, AllEmptyCellsWrapTheFirstIndexToZero) {
  ASSERT_TRUE(track.build(cells));
  EXPECT_EQ(track.noteFirstRow(), 0);
  EXPECT_EQ(track.noteCount(), 0);
  EXPECT_EQ(track.effectFirstRow(), 0);
  EXPECT_EQ(track.effectCount(), 0);
  for (int row = 0; row <= 256; ++row) EXPECT_EQ(track.cellAtRow(row), Cell{}) << row;
}

// cellAtRow is one-based: cells[9] is read back at row 10. The note block spans indices 9 to 19
// inclusive, so 11 rows, and the empty rows inside it come back empty.
TEST_F(TrackTest, StoresFromTheFirstToTheLastNonEmptyRow) {
  cells[9] = Cell{3, 428, 0, 0, 0};
  cells[19] = Cell{0, 0, 33, 0, 0};
  ASSERT_TRUE(track.build(cells));
  EXPECT_EQ(track.noteFirstRow(), 9);
  EXPECT_EQ(track.noteCount(), 11);
  EXPECT_EQ(track.cellAtRow(10), (Cell{3, 428, 0, 0, 0}));
  EXPECT_EQ(track.cellAtRow(20), (Cell{0, 0, 33, 0, 0}));
  for (int row = 11; row <= 19; ++row) EXPECT_EQ(track.cellAtRow(row), Cell{}) << row;
  EXPECT_EQ(track.cellAtRow(9), Cell{});
  EXPECT_EQ(track.cellAtRow(21), Cell{});
}

// A cell whose effect field is 0 counts as empty for the effect block even when its parameter is
// set. So only index 6 qualifies, and its parameter of 40 survives.
TEST_F(TrackTest, EffectWithoutNumberIsNotStoredEvenWithAParameter) {
  cells[4] = Cell{0, 0, 0, 0, 5};
  cells[6] = Cell{0, 0, 0, 13, 40};
  cells[5] = Cell{0, 0, 0, 0, 7};  // between stored rows: kept as a zero entry
  cells[8] = Cell{0, 0, 0, 0, 9};  // after the last one: not stored
  ASSERT_TRUE(track.build(cells));
  EXPECT_EQ(track.effectFirstRow(), 6);
  EXPECT_EQ(track.effectCount(), 1);
  EXPECT_EQ(track.cellAtRow(5), Cell{});
  EXPECT_EQ(track.cellAtRow(7), (Cell{0, 0, 0, 13, 40}));
  EXPECT_EQ(track.noteCount(), 0);

  // After the rebuild the effect block runs from index 6 to 9, 4 rows. Index 8 now lies inside the
  // block, yet it reads back empty because its effect is 0.
  cells[9] = Cell{0, 0, 0, 2, 1};
  ASSERT_TRUE(track.build(cells));  // rebuilding replaces the blocks
  EXPECT_EQ(track.effectCount(), 4);
  EXPECT_EQ(track.cellAtRow(8), Cell{});
  EXPECT_EQ(track.cellAtRow(9), Cell{});
  EXPECT_EQ(track.cellAtRow(10), (Cell{0, 0, 0, 2, 1}));
}

// Keeping index 255 would make the block 256 rows long. The block ends at index 254, so the count
// is 255 and row 256 (index 255) reads empty.
TEST_F(TrackTest, RowIndex255WouldWrapTheCountAndIsNotKept) {
  cells[0] = Cell{1, 856, 0, 1, 2};
  cells[254] = Cell{2, 113, 0, 16, 6};
  cells[255] = Cell{3, 200, 0, 3, 3};
  ASSERT_TRUE(track.build(cells));
  EXPECT_EQ(track.noteCount(), 255);
  EXPECT_EQ(track.cellAtRow(1), (Cell{1, 856, 0, 1, 2}));
  EXPECT_EQ(track.cellAtRow(255), (Cell{2, 113, 0, 16, 6}));
  EXPECT_EQ(track.cellAtRow(256), Cell{});
}

// For 64 rows with every field varied, each row reads back whole. The parameter is expected as 0
// wherever the effect is 0, as at row 0 (parameter 255) and row 37.
TEST_F(TrackTest, ReturnsTheWholeCellForEveryStoredRow) {
  for (int r = 0; r < 64; ++r)
    cells[r] = Cell{static_cast<std::uint8_t>(r % 32), static_cast<std::uint16_t>(r * 37), static_cast<std::uint8_t>(r % 66),
                    static_cast<std::uint8_t>(r % 37), static_cast<std::uint8_t>(255 - r)};
  ASSERT_TRUE(track.build(cells));
  for (int r = 0; r < 64; ++r) {
    Cell expected = cells[r];
    if (expected.effect == 0) expected.parameter = 0;
    EXPECT_EQ(track.cellAtRow(r + 1), expected) << r;
  }
}

// A 16-byte pool cannot hold a full track, so build fails. The Track then reads as empty, and
// available() back at 16 shows that nothing stays allocated.
TEST(Track, FailedBuildLeavesAnEmptyTrackAndReportsIt) {
  memory::ProgramHeapPool tiny(16);
  Track track(tiny);
  TrackCells cells{};
  for (auto& c : cells) c = Cell{1, 100, 0, 1, 1};
  EXPECT_FALSE(track.build(cells));
  EXPECT_FALSE(track.hasNoteBlock());
  EXPECT_EQ(track.cellAtRow(1), Cell{});
  EXPECT_EQ(tiny.available(), 16u);
}

}  // namespace
}  // namespace brellix
