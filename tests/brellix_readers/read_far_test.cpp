// FAR reader on built fixtures: header with song text, pattern length table, cells, the
// sample map and records, 16-bit refusal, long patterns and truncated files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brellix/engine/pitch_tables.h"
#include "brellix/readers/far_effect.h"
#include "brellix/readers/readers.h"
#include "loaded_module.h"
#include "run_reader.h"
#include "formats/writers/far_writer.h"

namespace brellix {
namespace {

using formats::writers::FarCell;
using formats::writers::FarFile;
using formats::writers::FarPattern;
using formats::writers::FarSample;
using testing::LoadedModule;
using testing::runReader;

// Builds a pattern of `rows` default rows and puts each listed cell at its row and channel; each
// listed row must be below `rows`.
FarPattern patternOf(unsigned rows, std::vector<std::tuple<unsigned, unsigned, FarCell>> cells = {}) {
  FarPattern pattern;
  pattern.rows.assign(rows, {});
  for (const auto& [row, channel, cell] : cells) pattern.rows[row][channel] = cell;
  return pattern;
}

// Byte i is i × 7 modulo 256, so a read byte can be matched to its position, e.g. byteAt(49) is
// 343 mod 256 = 87.
std::vector<std::uint8_t> ramp(std::size_t length) {
  std::vector<std::uint8_t> bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  return bytes;
}

// Pattern 1 is left without rows while orders 0, 2, 0 skip it, and sample slots 0, 1 and 4 are
// filled, slot 1 with a name but no data.
FarFile smallSong() {
  FarFile file;
  file.songName = "Far Away";
  file.songText = "Some words about the song.";
  file.defaultTempo = 5;
  file.orders = {0, 2, 0};
  file.songLength = 3;
  file.loopTo = 1;
  file.patterns[0] = patternOf(64, {{0, 0, {1, 0, 255, 0xF3}},   // note 1 with sample slot 0
                                    {1, 1, {0, 0, 0, 0x13}},     // no note, no instrument
                                    {2, 2, {0, 4, 0, 0}},        // instrument without a note
                                    {63, 15, {73, 2, 0, 0xF0}}});
  file.patterns[2] = patternOf(10, {{9, 3, {25, 1, 0, 0}}});
  file.samples[0] = FarSample{.name = "One", .volume = 3, .repeatStart = 4, .repeatEnd = 20, .loopMode = 8, .data = ramp(50)};
  file.samples[1] = FarSample{.name = "Empty", .volume = 15};
  file.samples[4] = FarSample{.name = "Five", .volume = 0xF0, .repeatStart = 10, .repeatEnd = 101, .data = ramp(100)};
  return file;
}

TEST(FarReader, SmallSongLoads) {
  LoadedModule fixture;
  Module& module = fixture.module;
  runReader(readFar, module, smallSong().build());

  EXPECT_EQ(module.formatId, FormatId::far);
  ASSERT_EQ(module.loadState, LoadState::loaded);
  // Names read at their full fixed width: "Far Away" plus 32 spaces makes 40.
  EXPECT_EQ(module.title(), std::string("Far Away") + std::string(32, ' '));
  EXPECT_EQ(module.channelCount, 16);
  EXPECT_EQ(module.initialSpeed, 5);
  EXPECT_EQ(module.initialTempo, 80);
  EXPECT_EQ(module.songLength, 3);
  // The file's loop order 1 becomes restart order 2, and orders 0, 2, 0 become pattern numbers 1,
  // 3, 1.
  EXPECT_EQ(module.restartOrder, 2);
  EXPECT_EQ(module.patternNumberAt(1), 1);
  EXPECT_EQ(module.patternNumberAt(2), 3);
  EXPECT_EQ(module.patternNumberAt(3), 1);

  EXPECT_EQ(module.findPattern(1)->rowCount(), 64);
  EXPECT_EQ(module.findPattern(1)->channelCount(), 16);
  EXPECT_EQ(module.findPattern(2)->rowCount(), 0) << "pattern 1 of the file has no data";
  EXPECT_EQ(module.findPattern(3)->rowCount(), 10);
  // Sample slot 0 becomes instrument 1, and effect byte 0xF3 reads as effect 16 with parameter 3.
  EXPECT_EQ(module.cellAt(1, 1, 1), (Cell{.instrument = 1, .period = 856, .effect = 16, .parameter = 3}))
      << "note 1 is MOD period 856, as the converter writes it";
  EXPECT_EQ(module.cellAt(1, 2, 2), Cell{});
  EXPECT_EQ(module.cellAt(1, 3, 3), (Cell{.instrument = 5}));
  EXPECT_EQ(module.cellAt(1, 64, 16), (Cell{.instrument = 3, .period = 27, .effect = 16, .parameter = 0}))
      << "note 73 reads one octave down instead of past the table";
  // Order 2 plays file pattern 2, whose cell at row 9, channel 3 is read here as note 25 with slot
  // 1 turned into instrument 2.
  EXPECT_EQ(module.cellAt(2, 10, 4), (Cell{.instrument = 2, .period = PeriodTable[36]}));

  const SampleHeader* one = module.findSample(1)->header();
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(module.findSample(1)->name(), std::string("One") + std::string(29, ' '));
  // Stored volumes are not copied as they are: 3 reads as 49 and 0xF0 as 61.
  EXPECT_EQ(one->volume, 49);
  EXPECT_EQ(one->loopStart, 4u);
  // Repeat start 4 and repeat end 20 give loop start 4 and loop length 16.
  EXPECT_EQ(one->loopLength, 16u);
  // Data bytes are taken as signed values with no conversion: the ramp's byte 49 is 343 mod 256.
  EXPECT_EQ(one->byteAt(49), static_cast<std::int8_t>(49 * 7));
  EXPECT_EQ(module.findSample(2)->header(), nullptr);
  EXPECT_EQ(module.findSample(2)->name().substr(0, 5), "Empty");
  // A slot never filled reads with no header, though findSample still returns an entry for it.
  EXPECT_EQ(module.findSample(3)->header(), nullptr);
  const SampleHeader* five = module.findSample(5)->header();
  ASSERT_NE(five, nullptr);
  EXPECT_EQ(five->volume, 61);
  EXPECT_EQ(five->loopLength, 0u) << "repeat end past the length: no loop";
  EXPECT_EQ(five->byteAt(99), static_cast<std::int8_t>(99 * 7));
}

TEST(FarReader, VolumeByteFifteenGivesAVolumeTheSequencerLimits) {
  FarFile file;
  file.patterns[0] = patternOf(1);
  file.samples[0] = FarSample{.volume = 15, .data = ramp(4)};
  LoadedModule fixture;
  runReader(readFar, fixture.module, file.build());
  ASSERT_EQ(fixture.module.loadState, LoadState::loaded);
  // The reader keeps 241, above 64, and leaves the limiting to the sequencer.
  EXPECT_EQ(fixture.module.findSample(1)->header()->volume, 241);
}

TEST(FarReader, OtherSignatureIsNotClaimed) {
  std::vector<std::uint8_t> bytes = smallSong().build();
  // Changing the fourth byte breaks the signature; the reader leaves loadState at none but has
  // already set formatId.
  bytes[3] = 0xFF;
  LoadedModule fixture;
  runReader(readFar, fixture.module, bytes);
  EXPECT_EQ(fixture.module.loadState, LoadState::none);
  EXPECT_EQ(fixture.module.formatId, FormatId::far);
}

TEST(FarReader, SixteenBitSampleRefusesTheFileAfterTheSamplesBeforeIt) {
  FarFile file = smallSong();
  // Marking slot 1 as type 1 stops the load at that record: sample 1 before it is loaded, sample 5
  // after it never exists, and the patterns, read earlier, stay.
  file.samples[1].type = 1;
  LoadedModule fixture;
  runReader(readFar, fixture.module, file.build());
  EXPECT_EQ(fixture.module.loadState, LoadState::refused);
  EXPECT_NE(fixture.module.findSample(1)->header(), nullptr);
  EXPECT_EQ(fixture.module.findSample(5), nullptr);
  EXPECT_EQ(fixture.module.findPattern(3)->rowCount(), 10);
}

struct PatternLengthCase {
  unsigned storedRows;
  std::uint8_t rows;
};

// Patterns of more than 255 rows keep their first 255; whatever a pattern holds, the next
// pattern and the samples are found at their own offsets.
TEST(FarReader, PatternLengths) {
  for (const PatternLengthCase c : {PatternLengthCase{0, 0}, PatternLengthCase{10, 10}, PatternLengthCase{64, 64},
                                    PatternLengthCase{255, 255}, PatternLengthCase{256, 255},
                                    PatternLengthCase{300, 255}}) {
    FarFile file;
    file.orders = {0, 1};
    file.songLength = 2;
    file.patterns[0] = patternOf(c.storedRows);
    // The last stored row carries note 13 in channel 0, which must come back at row c.rows
    // whenever that row is kept.
    if (c.storedRows > 0) file.patterns[0].rows.back()[0] = {13, 0, 0, 0};
    // A cell in the next pattern and the 64th sample's data show that reading resumes at the right
    // offsets however long the first pattern was.
    file.patterns[1] = patternOf(2, {{1, 1, {2, 1, 0, 0xF7}}});
    file.samples[63] = FarSample{.data = ramp(3)};
    LoadedModule fixture;
    runReader(readFar, fixture.module, file.build());
    const std::string what = std::to_string(c.storedRows) + " rows";
    ASSERT_EQ(fixture.module.loadState, LoadState::loaded) << what;
    EXPECT_EQ(fixture.module.findPattern(1)->rowCount(), c.rows) << what;
    // Beyond 255 stored rows the marked last row is dropped, so there is nothing to check there.
    if (c.storedRows > 0 && c.storedRows <= 255) {
      EXPECT_EQ(fixture.module.cellAt(1, c.rows, 1).period, PeriodTable[24]) << what;
    }
    EXPECT_EQ(fixture.module.cellAt(2, 2, 2), (Cell{.instrument = 2, .period = 808, .effect = 16, .parameter = 7})) << what;
    ASSERT_NE(fixture.module.findSample(64), nullptr) << what;
    ASSERT_NE(fixture.module.findSample(64)->header(), nullptr) << what;
    EXPECT_EQ(fixture.module.findSample(64)->header()->byteAt(2), 14) << what;
  }
}

TEST(FarReader, PatternLengthEntriesBelowARowAreEmptyPatterns) {
  FarFile file;
  file.orders = {0, 1};
  file.songLength = 2;
  file.patterns[0] = patternOf(0);
  file.patterns[0].lengthOverride = 1;  // not even the break and tempo bytes
  file.patterns[1] = patternOf(1, {{0, 0, {1, 0, 0, 0}}});
  std::vector<std::uint8_t> bytes = file.build();
  LoadedModule fixture;
  runReader(readFar, fixture.module, bytes);
  EXPECT_EQ(fixture.module.findPattern(1)->rowCount(), 0);
}

TEST(FarReader, TruncatedFiles) {
  const std::vector<std::uint8_t> bytes = smallSong().build();
  // The third cut lands 20 rows into the first pattern: 869 bytes, the 26 characters of the song
  // text, the 2 bytes ahead of the rows, then 64 bytes per row for 16 channels of 4-byte cells.
  for (std::size_t keep : {std::size_t{100}, std::size_t{900}, std::size_t{869 + 26 + 2 + 64 * 20}}) {
    LoadedModule fixture;
    runReader(readFar, fixture.module, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep)));
    EXPECT_EQ(fixture.module.loadState, LoadState::streamFailed) << keep;
  }
  LoadedModule fixture;
  // Dropping the last 30 bytes cuts only sample 5, the last one stored, to 70 of its 100 bytes;
  // what arrived keeps its values.
  runReader(readFar, fixture.module, std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 30));
  EXPECT_EQ(fixture.module.loadState, LoadState::streamFailed);
  const SampleHeader* five = fixture.module.findSample(5)->header();
  ASSERT_NE(five, nullptr);
  EXPECT_EQ(five->length, 70u);
  EXPECT_EQ(five->byteAt(69), static_cast<std::int8_t>(69 * 7));
}

}  // namespace
}  // namespace brellix
