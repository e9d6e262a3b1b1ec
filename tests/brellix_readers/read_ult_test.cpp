// ULT reader on built fixtures: version-dependent layout, packed columns, channel limits,
// sample records and truncated files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brellix/engine/pitch_tables.h"
#include "brellix/readers/readers.h"
#include "brellix/readers/ult_effect.h"
#include "loaded_module.h"
#include "run_reader.h"
#include "formats/writers/ult_writer.h"

namespace brellix {
namespace {

using testing::LoadedModule;
using formats::writers::UltEvent;
using formats::writers::UltFile;
using formats::writers::UltSample;
using testing::runReader;
using formats::writers::ultEvents;

// Gives sample bytes that each hold three times their index, kept to the low 8 bits, so any byte
// read back shows its offset: index 100 holds 300 mod 256 = 44, index 15 holds 45, and index 399
// holds 1197 mod 256.
std::vector<std::uint8_t> ramp(std::size_t length) {
  std::vector<std::uint8_t> bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 3);
  return bytes;
}

// Two channels, two patterns, two samples, three orders and a song text.
UltFile smallSong(const std::string& version) {
  UltFile file;
  file.version = version;
  file.title = "Small Song";
  file.textLines = {"first line of text", "second line"};
  // Lead's data runs from byte 32 to 432 of the sample area, so it is 400 bytes long, with a loop
  // from 100 to 300. Bass sets no loop fields and is 50 bytes long.
  file.samples = {
      UltSample{.name = "Lead", .fileName = "LEAD.WAV", .loopStart = 100, .loopEnd = 300, .sizeStart = 32,
                .sizeEnd = 32 + 400, .volume = 255, .flags = 8, .data = ramp(400)},
      UltSample{.name = "Bass", .sizeStart = 0, .sizeEnd = 50, .volume = 128, .data = ramp(50)},
  };
  // Orders are 0-based in the file, but the module numbers patterns from 1, so {0, 1, 0} reads
  // back as patterns 1, 2, 1.
  file.orders = {0, 1, 0};
  file.channels = 2;
  file.patterns = 2;
  // columns is indexed by channel, then by pattern: columns[0] is channel 1 of patterns 1 and 2.
  // An event with no repeat covers one row, and repeat n covers n rows. Channel 1 of pattern 1
  // therefore covers 1 + 3 + 60 = 64 rows, and channel 1 of pattern 2 covers 10 + 1 + 53.
  file.columns = {
      {ultEvents({{.note = 25, .sample = 1, .effects = 0x0F, .parameter = 3},
                  {.effects = 0x0A, .parameter = 0x20, .repeat = 3},
                  {.note = 37, .sample = 2, .repeat = 60}}),
       ultEvents({{.repeat = 10}, {.effects = 0x0D, .repeat = 1}, {.repeat = 53}})},
      {ultEvents({{.repeat = 63}, {.note = 1, .sample = 2, .effects = 0x0C, .parameter = 230}}),
       formats::writers::ultEmptyColumn()},
  };
  return file;
}

// Runs SmallSongLoads once for each version string passed to INSTANTIATE_TEST_SUITE_P.
class UltVersions : public ::testing::TestWithParam<std::string> {};

// The same song reads the same in every version: text lines skipped, records of 64 or 66
// bytes, pan bytes from "003" on.
TEST_P(UltVersions, SmallSongLoads) {
  LoadedModule fixture;
  Module& module = fixture.module;
  // build() gives the whole file image. runReader passes its first bytes to readUlt as the header
  // buffer and stores the result code in loadState.
  runReader(readUlt, module, smallSong(GetParam()).build());

  EXPECT_EQ(module.formatId, FormatId::ult);
  ASSERT_EQ(module.loadState, LoadState::loaded);
  // The title and the sample names come back padded with spaces to 32 characters.
  EXPECT_EQ(module.title(), "Small Song                      ");
  EXPECT_EQ(module.initialSpeed, 6);
  EXPECT_EQ(module.initialTempo, 125);
  EXPECT_EQ(module.restartOrder, 1);
  EXPECT_EQ(module.channelCount, 2);
  EXPECT_EQ(module.songLength, 3);
  EXPECT_EQ(module.patternNumberAt(1), 1);
  EXPECT_EQ(module.patternNumberAt(2), 2);
  EXPECT_EQ(module.patternNumberAt(3), 1);
  // Any order past the song length reads as 255.
  EXPECT_EQ(module.patternNumberAt(4), 255);

  const Sample* lead = module.findSample(1);
  ASSERT_NE(lead, nullptr);
  EXPECT_EQ(lead->name(), "Lead                            ");
  ASSERT_NE(lead->header(), nullptr);
  EXPECT_EQ(lead->header()->length, 400u);
  EXPECT_EQ(lead->header()->loopStart, 100u);
  // The loop length is loopEnd minus loopStart: 300 - 100 = 200.
  EXPECT_EQ(lead->header()->loopLength, 200u);
  // Volume reads as a quarter of the record's byte, rounded down: 255 gives 63, and Bass's 128
  // gives 32.
  EXPECT_EQ(lead->header()->volume, 63);
  // The cast to int8_t compares the wrapped ramp byte as the signed value the header holds.
  EXPECT_EQ(lead->header()->byteAt(399), static_cast<std::int8_t>(399 * 3));
  const Sample* bass = module.findSample(2);
  ASSERT_NE(bass, nullptr);
  ASSERT_NE(bass->header(), nullptr);
  EXPECT_EQ(bass->header()->volume, 32);
  EXPECT_EQ(bass->header()->loopLength, 0u);
  EXPECT_EQ(bass->header()->byteAt(49), static_cast<std::int8_t>(49 * 3));

  const Pattern* first = module.findPattern(1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->rowCount(), 64);
  EXPECT_EQ(first->channelCount(), 2);
  // Channel-major order: channel 1 of patterns 1 and 2 are tracks 1 and 2.
  EXPECT_EQ(first->trackNumber(1), 1);
  // All channel 1 tracks come before any channel 2 track, so channel 2 of pattern 1 is track 3.
  EXPECT_EQ(first->trackNumber(2), 3);
  EXPECT_EQ(module.findPattern(2)->trackNumber(1), 2);

  // Note 25 gives periodOfNote(24) = 428. In these tests each ULT command comes out one number
  // higher: 0x0F as 16, 0x0A as 11, 0x0C as 13, 0x0D as 14.
  EXPECT_EQ(module.cellAt(1, 1, 1), (Cell{.instrument = 1, .period = 428, .effect = 16, .parameter = 3}));
  for (int row = 2; row <= 4; ++row) EXPECT_EQ(module.cellAt(1, row, 1), (Cell{.effect = 11, .parameter = 0x20}));
  EXPECT_EQ(module.cellAt(1, 5, 1), (Cell{.instrument = 2, .period = 214}));
  // Row 64 still holds note 37, because the 60-row repeat that starts at row 5 ends exactly there.
  EXPECT_EQ(module.cellAt(1, 64, 1), (Cell{.instrument = 2, .period = 214}));
  // Note 1 gives the table's lowest note, period 1712. The set-volume parameter 230 is expected as
  // 64.
  EXPECT_EQ(module.cellAt(1, 64, 2), (Cell{.instrument = 2, .period = 1712, .effect = 13, .parameter = 64}));
  // The break is the only command on row 11 and keeps its own slot, so it does not end pattern 2.
  EXPECT_EQ(module.cellAt(2, 11, 1), (Cell{.effect = 14, .parameter = 0}));
  EXPECT_EQ(module.findPattern(2)->rowCount(), 64) << "ULT commands never shorten a pattern";
}

INSTANTIATE_TEST_SUITE_P(AllVersions, UltVersions, ::testing::Values("001", "002", "003", "004"));

TEST(UltReader, OtherSignatureIsNotClaimed) {
  LoadedModule fixture;
  std::vector<std::uint8_t> file = smallSong("004").build();
  // Changing one signature byte makes readUlt leave the file alone: loadState stays none and no
  // sample is created.
  file[3] = 'u';
  runReader(readUlt, fixture.module, file);
  EXPECT_EQ(fixture.module.loadState, LoadState::none);
  EXPECT_EQ(fixture.module.formatId, FormatId::ult);
  EXPECT_EQ(fixture.module.sampleCount(), 0u);
}

// Both commands of an event take effect: a set volume moves to the volume column, a row-wide
// command to a free effect slot of its row, or with none free, on an odd channel count, to a
// channel of its own (one more channel leaves the levels as they are).
TEST(UltReader, BothCommandsOfAnEventTakeEffect) {
  UltFile file;
  // Three channels make the count odd, which is what lets row 2 gain a fourth channel.
  file.channels = 3;
  file.samples = {UltSample{.sizeEnd = 16, .data = ramp(16)}};
  // The effects byte holds two commands. The low nibble takes parameter and the high nibble takes
  // parameter2, so 0x4F gives speed 6 and vibrato 0x84, and 0x3D gives break 0 and portamento 2.
  file.columns = {
      {ultEvents({{.note = 25, .sample = 1, .effects = 0x3D, .parameter = 0, .parameter2 = 2},  // portamento + break
                  {.effects = 0x4F, .parameter = 6, .parameter2 = 0x84},                        // vibrato + speed
                  {.effects = 0xC3, .parameter = 0x10, .parameter2 = 200},                      // volume + portamento
                  {.repeat = 61}})},
      {ultEvents({{.repeat = 1}, {.effects = 0x0A, .parameter = 0x20}, {.repeat = 62}})},
      {ultEvents({{.effects = 0x0A, .parameter = 0x02}, {.effects = 0x01, .parameter = 3}, {.repeat = 62}})},
  };
  LoadedModule fixture;
  Module& module = fixture.module;
  runReader(readUlt, module, file.build());
  ASSERT_EQ(module.loadState, LoadState::loaded);
  // The portamento in the high nibble keeps channel 1's effect slot, with parameter2 = 2.
  EXPECT_EQ(module.cellAt(1, 1, 1), (Cell{.instrument = 1, .period = 428, .effect = 4, .parameter = 2}));
  EXPECT_EQ(module.cellAt(1, 1, 2), (Cell{.effect = 14, .parameter = 0})) << "the break in channel 2's free slot";
  EXPECT_EQ(module.cellAt(1, 2, 1), (Cell{.effect = 5, .parameter = 0x84}));
  EXPECT_EQ(module.channelCount, 4) << "row 2 has no free slot: the speed gets a channel of its own";
  EXPECT_EQ(module.findPattern(1)->channelCount(), 4);
  // Every original channel has a command on row 2, so the speed lands in the added channel 4.
  EXPECT_EQ(module.cellAt(1, 2, 4), (Cell{.effect = 16, .parameter = 6}));
  // The set volume leaves the effect slot to the portamento. Its parameter2 of 200 appears in the
  // volume column as 35.
  EXPECT_EQ(module.cellAt(1, 3, 1), (Cell{.volume = 35, .effect = 4, .parameter = 0x10}));
  EXPECT_EQ(module.findPattern(1)->rowCount(), 64);
}

TEST(UltReader, BreakWithoutAFreeSlotEndsThePatternAndOthersAreLostOnEvenChannelCounts) {
  UltFile file;
  // With two channels, one more channel would make the count odd.
  file.channels = 2;
  file.patterns = 2;
  file.orders = {0, 1};
  file.columns = {
      {ultEvents({{.repeat = 4}, {.effects = 0x3D, .parameter = 0, .parameter2 = 2}, {.repeat = 59}}),
       ultEvents({{.effects = 0x4F, .parameter = 6, .parameter2 = 0x84}, {.repeat = 63}})},
      {ultEvents({{.repeat = 4}, {.effects = 0x0A, .parameter = 0x20}, {.repeat = 59}}),
       ultEvents({{.effects = 0x01, .parameter = 3}, {.repeat = 63}})},
  };
  LoadedModule fixture;
  Module& module = fixture.module;
  runReader(readUlt, module, file.build());
  ASSERT_EQ(module.loadState, LoadState::loaded);
  EXPECT_EQ(module.channelCount, 2);
  // The break ends the pattern with its row, where play goes on at row 1 of the next order.
  EXPECT_EQ(module.findPattern(1)->rowCount(), 5);
  EXPECT_EQ(module.cellAt(1, 5, 1), (Cell{.effect = 4, .parameter = 2}));
  // A third channel would change every channel's level: the speed is lost.
  EXPECT_EQ(module.findPattern(2)->rowCount(), 64);
  // The vibrato keeps the slot. Channel 2 holds command 0x01 on this row, so the speed has nowhere
  // to go.
  EXPECT_EQ(module.cellAt(2, 1, 1), (Cell{.effect = 5, .parameter = 0x84}));
  EXPECT_EQ(module.cellAt(2, 1, 2), (Cell{.effect = 2, .parameter = 3}));
}

TEST(UltReader, RepeatPastTheLastRowIsCutAndTheNextColumnStartsAfterIt) {
  UltFile file;
  file.patterns = 2;
  file.orders = {0, 1};
  // Channel 1 of pattern 1 has 60 empty rows and then a 200-row repeat of note 13, which fills
  // only rows 61 to 64. Channel 1 of pattern 2 is read from its own events, not from the rest of
  // that repeat.
  file.columns = {{ultEvents({{.repeat = 60}, {.note = 13, .sample = 1, .repeat = 200}}),
                   ultEvents({{.note = 49, .repeat = 64}})}};
  LoadedModule fixture;
  runReader(readUlt, fixture.module, file.build());
  ASSERT_EQ(fixture.module.loadState, LoadState::loaded);
  // Note 13 is periodOfNote(12) = 856, and note 49 gives 107.
  EXPECT_EQ(fixture.module.cellAt(1, 64, 1).period, 856);
  EXPECT_EQ(fixture.module.cellAt(2, 1, 1).period, 107);
  EXPECT_EQ(fixture.module.cellAt(2, 64, 1).period, 107);
}

TEST(UltReader, RepeatCountZeroCoversNoRow) {
  UltFile file;
  // The repeat 0 event covers no row, so note 25 (428) is on row 1 rather than note 13 (856).
  file.columns = {{ultEvents({{.note = 13, .repeat = 0}, {.note = 25, .repeat = 64}})}};
  LoadedModule fixture;
  runReader(readUlt, fixture.module, file.build());
  ASSERT_EQ(fixture.module.loadState, LoadState::loaded);
  EXPECT_EQ(fixture.module.cellAt(1, 1, 1).period, 428);
}

TEST(UltReader, EmptyColumnMarkerFillsAllRowsWithEmptyCells) {
  UltFile file;
  file.columns = {{formats::writers::ultEmptyColumn()}};
  LoadedModule fixture;
  runReader(readUlt, fixture.module, file.build());
  ASSERT_EQ(fixture.module.loadState, LoadState::loaded);
  // Every one of the 64 rows compares equal to a default Cell.
  for (int row = 1; row <= 64; ++row) EXPECT_EQ(fixture.module.cellAt(1, row, 1), Cell{});
}

TEST(UltReader, ChannelsPastSixteenAreReadPastAndDropped) {
  UltFile file;
  file.channels = 18;
  file.patterns = 1;
  // There is one column for each of the 18 channels, each holding its only pattern.
  file.columns.resize(18);
  for (unsigned c = 0; c < 18; ++c)
    file.columns[c] = {ultEvents({{.note = static_cast<std::uint8_t>(c + 1), .sample = 1, .repeat = 64}})};
  file.samples = {UltSample{.sizeEnd = 16, .data = ramp(16)}};
  LoadedModule fixture;
  runReader(readUlt, fixture.module, file.build());
  ASSERT_EQ(fixture.module.loadState, LoadState::loaded);
  EXPECT_EQ(fixture.module.channelCount, 16);
  EXPECT_EQ(fixture.module.cellAt(1, 1, 16).period, PeriodTable[15]);
  // Channel 17 is beyond the 16 that are kept, so it reads as an empty cell.
  EXPECT_EQ(fixture.module.cellAt(1, 1, 17), Cell{});
  EXPECT_EQ(fixture.module.trackCount(), 17u) << "16 tracks and the unused track 0";
  EXPECT_EQ(fixture.module.findSample(1)->header()->byteAt(15), 45) << "sample data found after the dropped columns";
}

TEST(UltReader, NotesPastThePeriodTableKeepTheirPitchClass) {
  UltFile file;
  file.columns = {{ultEvents({{.note = 84, .repeat = 1}, {.note = 85, .repeat = 1}, {.note = 255, .repeat = 62}})}};
  LoadedModule fixture;
  runReader(readUlt, fixture.module, file.build());
  ASSERT_EQ(fixture.module.loadState, LoadState::loaded);
  // Note 84 is index 83, the table's last entry, with period 14.
  EXPECT_EQ(fixture.module.cellAt(1, 1, 1).period, 14);
  // Note 85 is index 84. It drops one octave to index 72, period 27, instead of taking
  // periodOfNote(84)'s 13 from the octave above.
  EXPECT_EQ(fixture.module.cellAt(1, 2, 1).period, 27);
  // Note 255 is index 254. Fifteen octaves (180) bring it to 74, the first value inside 0..83,
  // because fourteen octaves would still leave 86.
  EXPECT_EQ(fixture.module.cellAt(1, 3, 1).period, periodOf(254 - 12 * 15));
}

// Holds one sample record together with what the reader must make of it: whether a header exists,
// and the expected loop start, loop length and volume.
struct SampleRecordCase {
  const char* what;
  UltSample record;
  bool hasHeader;
  std::uint32_t loopStart, loopLength;
  std::uint8_t volume;
};

TEST(UltReader, SampleRecords) {
  // An end equal to the length keeps the loop. An end past the length or before the start clears
  // it. Volume 4 reads as 1, a quarter of the byte. A size end at or before the size start gives
  // no header.
  const std::vector<SampleRecordCase> cases = {
      {"loop inside", {.loopStart = 10, .loopEnd = 90, .sizeEnd = 100, .volume = 255}, true, 10, 80, 63},
      {"loop end at the length", {.loopStart = 0, .loopEnd = 100, .sizeEnd = 100, .volume = 4}, true, 0, 100, 1},
      {"loop end past the length", {.loopStart = 10, .loopEnd = 101, .sizeEnd = 100}, true, 0, 0, 63},
      {"loop end before its start", {.loopStart = 50, .loopEnd = 40, .sizeEnd = 100}, true, 0, 0, 63},
      {"size end before size start", {.sizeStart = 100, .sizeEnd = 50}, false, 0, 0, 0},
      {"empty", {.sizeStart = 7, .sizeEnd = 7}, false, 0, 0, 0},
  };
  for (const SampleRecordCase& c : cases) {
    UltFile file;
    file.samples = {c.record};
    // The data length is sizeEnd - sizeStart, or zero when the end is not after the start, so the
    // unsigned subtraction never wraps.
    file.samples[0].data = ramp(c.record.sizeEnd > c.record.sizeStart ? c.record.sizeEnd - c.record.sizeStart : 0);
    LoadedModule fixture;
    runReader(readUlt, fixture.module, file.build());
    ASSERT_EQ(fixture.module.loadState, LoadState::loaded) << c.what;
    // The sample slot is expected even for records without data. Only its header is absent.
    const SampleHeader* header = fixture.module.findSample(1)->header();
    ASSERT_EQ(header != nullptr, c.hasHeader) << c.what;
    if (!header) continue;
    EXPECT_EQ(header->loopStart, c.loopStart) << c.what;
    EXPECT_EQ(header->loopLength, c.loopLength) << c.what;
    EXPECT_EQ(header->volume, c.volume) << c.what;
  }
}

TEST(UltReader, SampleDataCutShortKeepsWhatTheFileHolds) {
  UltFile file = smallSong("004");
  std::vector<std::uint8_t> bytes = file.build();
  bytes.resize(bytes.size() - 50 - 100);  // all of Bass and 100 bytes of Lead missing
  LoadedModule fixture;
  runReader(readUlt, fixture.module, bytes);
  // The short read fails the stream, yet the samples and patterns read before it remain.
  EXPECT_EQ(fixture.module.loadState, LoadState::streamFailed);
  const SampleHeader* lead = fixture.module.findSample(1)->header();
  ASSERT_NE(lead, nullptr);
  // Lead keeps 300 of its 400 bytes. Its loop, 100 + 200, ends exactly at the new length, so the
  // loop stays whole.
  EXPECT_EQ(lead->length, 300u);
  EXPECT_EQ(lead->loopStart, 100u);
  EXPECT_EQ(lead->loopLength, 200u);
  EXPECT_EQ(lead->byteAt(299), static_cast<std::int8_t>(299 * 3));
  // Nothing of Bass remains, so it gets no header.
  EXPECT_EQ(fixture.module.findSample(2)->header(), nullptr);
  EXPECT_EQ(fixture.module.cellAt(1, 1, 1).period, 428) << "the patterns are kept";
}

TEST(UltReader, FileEndingInsideThePatternsStopsWithAStreamFailure) {
  std::vector<std::uint8_t> bytes = smallSong("004").build();
  // withoutPatterns removes the 450 bytes of Lead and Bass data plus 40 more, so each cut in the
  // list ends before any sample data.
  const std::size_t withoutPatterns = bytes.size() - 450 - 40;
  for (std::size_t cut : {std::size_t{20}, std::size_t{48 + 64}, withoutPatterns}) {
    // Each pass builds a fresh copy of the first cut bytes.
    std::vector<std::uint8_t> truncated(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    LoadedModule fixture;
    runReader(readUlt, fixture.module, truncated);
    EXPECT_EQ(fixture.module.loadState, LoadState::streamFailed) << "cut at " << cut;
    // Sample data never reached: no sample keeps a header without data.
    for (std::size_t s = 1; s < fixture.module.sampleCount(); ++s)
      EXPECT_EQ(fixture.module.findSample(static_cast<std::uint16_t>(s))->header(), nullptr) << "cut at " << cut;
  }
}

}  // namespace
}  // namespace brellix
