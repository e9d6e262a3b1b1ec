// MOD cell to FAR cell: the note table, transposition, sample slots and tempo commands.
#include "brastel/cell_conversion.h"

#include <gtest/gtest.h>

#include "brellix/engine/pitch_tables.h"
#include "mod_source.h"

namespace brastel {
namespace {

FarCell convert(const formats::writers::ModNote& spec, std::uint8_t transpose = 0) {
  auto bytes = formats::writers::modNoteBytes(spec);
  return convertCell(std::span<const std::uint8_t, 4>(bytes), transpose);
}

TEST(NoteOfModPeriod, FollowsTheTableCountedFromOne) {
  struct Case {
    std::uint16_t period;
    std::uint8_t note;
  };
  const Case cases[] = {
      {856, 1}, {808, 2}, {763, 3}, {113, 36}, {1712, 1}, {830, 1}, {840, 1}, {2047, 1},
      {809, 1},  // just above an entry: the lower pitch's note
      {807, 2}, {15, 71}, {16, 70}, {0, 0},
      {14, 71}, {1, 71},  // below the table's last step: its highest note
  };
  for (const Case& c : cases) EXPECT_EQ(noteOfModPeriod(c.period, 0), c.note) << "period " << c.period;
}

TEST(NoteOfModPeriod, EveryTableEntryGivesItsIndexMinusTwelve) {
  // Index m counts from 1: entry m - 1 of the table.
  for (int m = 13; m <= 83; ++m)
    EXPECT_EQ(noteOfModPeriod(brellix::PeriodTable[static_cast<std::size_t>(m - 1)], 0), m - 12) << "index " << m;
}

TEST(NoteOfModPeriod, TransposeIsAddedModulo256) {
  EXPECT_EQ(noteOfModPeriod(113, 244), 24);  // -12 as a byte: note 36 down an octave
  EXPECT_EQ(noteOfModPeriod(428, 244), 1);   // 13 + 244 = 257 wraps
  EXPECT_EQ(noteOfModPeriod(856, 12), 13);
  EXPECT_EQ(noteOfModPeriod(15, 200), static_cast<std::uint8_t>(71 + 200));  // 271 wraps to 15
  EXPECT_EQ(noteOfModPeriod(856, 255), 0);                                   // wraps onto "no note"
  EXPECT_EQ(noteOfModPeriod(0, 100), 0);                                     // no period, no note
}

TEST(FarTempoOfSpeed, MatchesTheIntegerTableForEveryParameter) {
  // Speeds (up to 48) by their low nibble; tempos (above 48) by range.
  const std::uint8_t bySpeedNibble[16] = {0, 0, 1, 1, 2, 3, 3, 4, 5, 5, 6, 7, 7, 8, 8, 9};
  struct Range {
    int first, last;
    std::uint8_t value;
  };
  const Range tempoRanges[] = {{193, 255, 2}, {138, 192, 3}, {107, 137, 4}, {88, 106, 5}, {74, 87, 6},
                               {65, 73, 7},   {57, 64, 8},   {51, 56, 9},   {49, 50, 10}};
  for (int p = 0; p <= 255; ++p) {
    std::uint8_t expected = 0xFF;
    if (p <= 48) expected = bySpeedNibble[p & 0x0F];
    for (const Range& r : tempoRanges)
      if (p >= r.first && p <= r.last) expected = r.value;
    EXPECT_EQ(farTempoOfSpeed(static_cast<std::uint8_t>(p)), expected) << "parameter " << p;
  }
}

TEST(ConvertCell, SetSpeedBecomesTempoCommandAndEveryOtherEffectNothing) {
  struct Case {
    std::uint8_t effect, parameter, farEffect;
  };
  const Case cases[] = {
      {0xF, 6, 0xF3}, {0xF, 0x1F, 0xF9}, {0xF, 32, 0xF0}, {0xF, 125, 0xF4}, {0xF, 0, 0xF0},
      {0xD, 0x10, 0}, {0xC, 0x40, 0},    {0x0, 0x37, 0},  {0xE, 0x63, 0},   {0xB, 2, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(convert({428, 1, c.effect, c.parameter}).effect, c.farEffect) << std::hex << int(c.effect) << " " << int(c.parameter);
}

TEST(ConvertCell, SampleNumberBecomesZeroBasedSlot) {
  FarCell withBoth = convert({856, 5});
  EXPECT_EQ(withBoth.note, 1);
  EXPECT_EQ(withBoth.instrument, 4);
  EXPECT_EQ(withBoth.volume, 255);

  FarCell sampleOnly = convert({0, 3});
  EXPECT_EQ(sampleOnly.note, 0);
  EXPECT_EQ(sampleOnly.instrument, 2);

  FarCell neither = convert({0, 0});
  EXPECT_EQ(neither.note, 0);
  EXPECT_EQ(neither.instrument, 0);
  EXPECT_EQ(neither.volume, 255);
  EXPECT_EQ(neither.effect, 0);

  EXPECT_EQ(convert({0, 17}).instrument, 16);  // high bit of the sample number in b0
  EXPECT_EQ(convert({0, 31}).instrument, 30);
}

TEST(ConvertCell, OnlyLowThreeBitsOfFirstByteMakeThePeriod) {
  // Bits 3, 5, 6, 7 of b0 take no part: 0xE8 0x5C is period 0x05C = 92 with no sample.
  const std::array<std::uint8_t, 4> raw = {0xE8, 0x5C, 0x00, 0x00};
  FarCell cell = convertCell(std::span<const std::uint8_t, 4>(raw), 0);
  EXPECT_EQ(cell.note, noteOfModPeriod(92, 0));
  EXPECT_EQ(cell.instrument, 0);
}

}  // namespace
}  // namespace brastel
