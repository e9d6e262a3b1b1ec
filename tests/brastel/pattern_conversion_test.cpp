// MOD pattern to FAR rows: cell placement for 4, 6 and 8 channels and the rows a break keeps.
#include "brastel/pattern_conversion.h"

#include <gtest/gtest.h>

#include <vector>

#include "mod_source.h"

namespace brastel {
namespace {

// Copies pattern 0 out of the writer's file, which starts after the 1084 bytes that the 31-sample
// layout puts before its patterns, and is patternBytes() long.
std::vector<std::uint8_t> patternOf(const formats::writers::ModWriter& mod) {
  auto file = mod.bytes();
  return std::vector<std::uint8_t>(file.begin() + 1084, file.begin() + 1084 + static_cast<std::ptrdiff_t>(mod.patternBytes()));
}

// rowsKept is one past the highest row holding a D effect, whichever channel it is in. {20, 10}
// shows that listing order does not matter, {5, 5} shows that two breaks on one row count once,
// and no break keeps all 64 rows.
TEST(ConvertPattern, RowsKeptFollowTheLastPatternBreak) {
  struct Case {
    std::vector<int> breakRows;
    int rowsKept;
  };
  const Case cases[] = {{{}, 64}, {{0}, 1}, {{10, 20}, 21}, {{20, 10}, 21}, {{63}, 64}, {{5, 5}, 6}};
  for (const Case& c : cases) {
    auto mod = test::modSource();
    // Break i goes into channel i % 4 + 1, so breaks listed together never share a cell.
    for (std::size_t i = 0; i < c.breakRows.size(); ++i)
      mod.note(0, c.breakRows[i], (static_cast<int>(i) % 4) + 1, {0, 0, 0xD, 0x32});
    // The message names the first break row, or -1 for the case with no break.
    EXPECT_EQ(convertPattern(patternOf(mod), 4, 0).rowsKept, c.rowsKept) << "first break row " << (c.breakRows.empty() ? -1 : c.breakRows[0]);
  }
}

TEST(ConvertPattern, ConvertedCellsFillFirstChannelsAndZeroCellsTheRest) {
  for (int channels : {4, 6, 8}) {
    // Each channel count needs its own signature, or the writer's file would not be read with that
    // many channels.
    auto mod = test::modSource(channels == 4 ? "M.K." : channels == 6 ? "6CHN" : "8CHN", channels);
    for (int row = 0; row < 64; ++row)
      for (int channel = 0; channel < channels; ++channel)
        mod.note(0, row, channel + 1, {static_cast<std::uint16_t>(channel == 0 ? 856 : 428), static_cast<std::uint8_t>(channel + 1), 0xF, 6});
    ConvertedPattern pattern = convertPattern(patternOf(mod), channels, 0);
    for (int row = 0; row < 64; ++row) {
      for (int channel = 0; channel < 16; ++channel) {
        // Each converted row is 64 bytes: 16 channels of 4 bytes each, whatever the source channel
        // count.
        const std::uint8_t* cell = pattern.rows.data() + row * 64 + channel * 4;
        if (channel < channels) {
          // 856 becomes note 1 and 428 becomes note 13, twelve notes up. The sample byte holds the
          // 0-based sample, and effect F 6 comes out as 0xF3.
          EXPECT_EQ(cell[0], channel == 0 ? 1 : 13);
          EXPECT_EQ(cell[1], channel);
          EXPECT_EQ(cell[2], 255);
          EXPECT_EQ(cell[3], 0xF3);
        } else {
          // Channels past the source's count must stay all zero in every row.
          EXPECT_EQ(cell[0] | cell[1] | cell[2] | cell[3], 0) << channels << " channels, row " << row << " channel " << channel;
        }
      }
    }
  }
}

TEST(ConvertPattern, RowsAreConvertedInFullEvenAfterABreak) {
  // The break only sets how many rows stay; the rows after it are converted all the same.
  auto mod = test::modSource();
  // A break on row 3 in channel 3 keeps rows 0 to 3, which is 4 rows.
  mod.note(0, 3, 3, {0, 0, 0xD, 0});
  mod.note(0, 40, 2, {113, 2, 0, 0});
  ConvertedPattern pattern = convertPattern(patternOf(mod), 4, 0);
  EXPECT_EQ(pattern.rowsKept, 4);
  // Row 40, channel 1 (byte offset 4): period 113 becomes note 36, and sample 2 becomes 1.
  EXPECT_EQ(pattern.rows[40 * 64 + 4], 36);
  EXPECT_EQ(pattern.rows[40 * 64 + 5], 1);
}

}  // namespace
}  // namespace brastel
