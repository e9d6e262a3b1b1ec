// "PS16" reader on built fixtures (no real file of the format is known): header, packed
// event lists, pattern breaks, sample records and delta-coded data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brellix/engine/pitch_tables.h"
#include "brellix/readers/readers.h"
#include "loaded_module.h"
#include "run_reader.h"
#include "formats/writers/ps16_writer.h"

namespace brellix {
namespace {

using testing::LoadedModule;
using formats::writers::Ps16Event;
using formats::writers::Ps16File;
using formats::writers::Ps16Pattern;
using formats::writers::Ps16Sample;
using formats::writers::deltaEncode;
using formats::writers::ps16ChannelList;
using testing::runReader;

// Builds PS16 files with the writer's Ps16File, runs readPs16 on the bytes through runReader into
// a LoadedModule's module, and checks header fields, orders, cells from the packed per-channel
// event lists, pattern ends at breaks, sample records and delta-coded data. smallSong gives a
// two-pattern song with two samples whose first pattern has 16 channel lists; the other tests
// build their own files, or change or cut smallSong's bytes. cellAt takes an order position, row
// and channel, while findPattern takes a pattern number.
Ps16File smallSong() {
  Ps16File file;
  file.title = "Sixteen";
  file.songLength = 3;
  // Song length 3 covers three entries, which the module raises by one; the fourth keeps its 7.
  file.orders = {1, 0, 1, 7};
  // Raw bytes 10, 246, 0, 5 are deltas: 10, then 10 - 10 = 0, then 0, then 5, which is what byteAt
  // reads back.
  file.samples = {
      Ps16Sample{.volume = 80, .length = 4, .loopStart = 2, .loopLength = 2, .data = {10, 246, 0, 5}},
      Ps16Sample{.volume = 30, .length = 100, .loopStart = 90, .loopLength = 20,
                 .data = deltaEncode(std::vector<std::int8_t>(100, -3))},
  };
  Ps16Pattern first{.rows = 64};
  first.channelLists = {
      ps16ChannelList({{.row = 5, .note = 13, .instrument = 1, .command = 0xF, .parameter = 4},
                       {.note = 25, .instrument = 18, .command = 0xA, .parameter = 0x20}}),
      ps16ChannelList({{.note = 1, .instrument = 2}}),
  };
  // A list holding only 0xFF has no events; lists 3 to 16 start that way before list 16 is
  // replaced.
  first.channelLists.resize(16, {0xFF});
  // Row 63 is the last of 64 rows, row 64 in cellAt; note 63 is expected at PeriodTable[62] and
  // parameter 99 as 64.
  first.channelLists[15] = ps16ChannelList({{.row = 63, .note = 63, .instrument = 31, .command = 0xC, .parameter = 99}});
  Ps16Pattern second{.rows = 40};
  second.channelLists = {{0xFF}, ps16ChannelList({{.row = 9, .command = 0xD, .parameter = 0x12}})};
  file.patterns = {first, second};
  return file;
}

TEST(Ps16Reader, SmallSongLoads) {
  LoadedModule fixture;
  Module& module = fixture.module;
  runReader(readPs16, module, smallSong().build());

  EXPECT_EQ(module.formatId, FormatId::ps16);
  ASSERT_EQ(module.loadState, LoadState::loaded);
  EXPECT_EQ(module.title(), std::string("Sixteen") + std::string(68, ' '));
  EXPECT_EQ(module.channelCount, 16);
  EXPECT_EQ(module.initialSpeed, 6);
  EXPECT_EQ(module.initialTempo, 125);
  EXPECT_EQ(module.restartOrder, 1);
  EXPECT_EQ(module.songLength, 3);
  EXPECT_EQ(module.patternNumberAt(1), 2);
  EXPECT_EQ(module.patternNumberAt(2), 1);
  EXPECT_EQ(module.patternNumberAt(3), 2);
  EXPECT_EQ(module.patternNumberAt(4), 7) << "entries past the song length are not counted from 1";

  // Rows count from 0: the list 0x05, ..., then a short event, fills row indices 5 and 6.
  EXPECT_EQ(module.cellAt(2, 6, 1), (Cell{.instrument = 1, .period = 856, .effect = 16, .parameter = 4}));
  EXPECT_EQ(module.cellAt(2, 7, 1), (Cell{.instrument = 18, .period = 428, .effect = 11, .parameter = 0x20}));
  // Notes 1, 13, 25 and 37 give 1712, 856, 428 and 214: the period halves every 12 notes.
  EXPECT_EQ(module.cellAt(2, 1, 2), (Cell{.instrument = 2, .period = 1712}));
  EXPECT_EQ(module.cellAt(2, 64, 16), (Cell{.instrument = 31, .period = PeriodTable[62], .effect = 13, .parameter = 64}));
  EXPECT_EQ(module.findPattern(1)->rowCount(), 64);
  EXPECT_EQ(module.findPattern(1)->channelCount(), 16);

  // A break on row 9 is stored at row index 9 and ends the pattern there (10 rows).
  EXPECT_EQ(module.findPattern(2)->rowCount(), 10);
  // Order position 1 plays the second pattern, and the break's parameter 0x12 is expected as 0x13.
  EXPECT_EQ(module.cellAt(1, 10, 2), (Cell{.effect = 14, .parameter = 0x13}));

  const SampleHeader* first = module.findSample(1)->header();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->volume, 64);
  EXPECT_EQ(first->byteAt(0), 10);
  EXPECT_EQ(first->byteAt(1), 0);
  EXPECT_EQ(first->byteAt(2), 0);
  EXPECT_EQ(first->byteAt(3), 5);
  const SampleHeader* second = module.findSample(2)->header();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->volume, 30);
  // Start 90 with length 20 would end at 110, past the 100 bytes, so the start becomes 100 - 20 =
  // 80.
  EXPECT_EQ(second->loopStart, 80u) << "the loop is moved, not cut";
  EXPECT_EQ(second->loopLength, 20u);
  EXPECT_EQ(second->byteAt(99), -3);
  EXPECT_EQ(module.findSample(3)->header(), nullptr);
  EXPECT_EQ(module.sampleCount(), 32u);
}

TEST(Ps16Reader, NoteByteBitSixIsInstrumentBitFour) {
  Ps16File file;
  Ps16Pattern pattern;
  // Row 0, then note byte 0x4D: note 13 plus bit 6, which adds 16 to the instrument; 0x2F holds
  // instrument bits 2 high and command 0xF low, so 16 + 2 = 18; 0x03 is the parameter.
  pattern.channelLists = {{0x00, 0x4D, 0x2F, 0x03, 0xFF}};
  file.patterns = {pattern};
  file.orders = {0};
  LoadedModule fixture;
  runReader(readPs16, fixture.module, file.build());
  ASSERT_EQ(fixture.module.loadState, LoadState::loaded);
  EXPECT_EQ(fixture.module.cellAt(1, 1, 1), (Cell{.instrument = 18, .period = 856, .effect = 16, .parameter = 3}));
}

TEST(Ps16Reader, OtherSignatureIsNotClaimed) {
  std::vector<std::uint8_t> bytes = smallSong().build();
  bytes[4] = 0xFD;
  LoadedModule fixture;
  runReader(readPs16, fixture.module, bytes);
  // With byte 4 changed the reader leaves loadState at none, though formatId is already ps16.
  EXPECT_EQ(fixture.module.loadState, LoadState::none);
  EXPECT_EQ(fixture.module.formatId, FormatId::ps16);
}

TEST(Ps16Reader, OddPatternBodies) {
  Ps16File file;
  file.orders = {0, 1, 2, 3};
  file.songLength = 200;  // only 128 order entries exist
  // A body that ends before all 16 lists, one whose size field is below its own header,
  // one with rows running past 255, and an empty one; then a normal pattern must follow.
  Ps16Pattern shortBody{.rows = 8, .rawBody = std::vector<std::uint8_t>{0x8D, 0x10, 0x00}};
  Ps16Pattern tinySize{.rows = 8, .rawBody = std::vector<std::uint8_t>{}, .sizeOverride = 1};
  Ps16Pattern longRows{.rows = 255};
  // 260 events without a row fill one row each, running past the 255 rows; row 255 still holds
  // note 1.
  std::vector<Ps16Event> events(260, Ps16Event{.note = 1, .instrument = 1});
  longRows.channelLists = {ps16ChannelList(events)};
  Ps16Pattern last{.rows = 1};
  last.channelLists = {ps16ChannelList({{.row = 0, .note = 37}})};
  file.patterns = {shortBody, tinySize, longRows, last};
  // Deltas 1, 1, 1 decode to 1, 2, 3, so byte 2 is 3.
  file.samples = {Ps16Sample{.length = 3, .data = {1, 1, 1}}};
  std::vector<std::uint8_t> bytes = file.build();
  LoadedModule fixture;
  runReader(readPs16, fixture.module, bytes);
  ASSERT_EQ(fixture.module.loadState, LoadState::loaded);
  EXPECT_EQ(fixture.module.songLength, 128);
  EXPECT_EQ(fixture.module.cellAt(1, 1, 1), (Cell{.instrument = 1, .period = 856}));
  EXPECT_EQ(fixture.module.cellAt(1, 1, 2), Cell{});
  EXPECT_EQ(fixture.module.cellAt(3, 255, 1), (Cell{.instrument = 1, .period = 1712}));
  EXPECT_EQ(fixture.module.cellAt(4, 1, 1).period, 214);
  EXPECT_EQ(fixture.module.findSample(1)->header()->byteAt(2), 3);
}

TEST(Ps16Reader, TruncatedFiles) {
  const std::vector<std::uint8_t> bytes = smallSong().build();
  {
    std::vector<std::uint8_t> noPatterns(bytes.begin(), bytes.begin() + 760);
    LoadedModule fixture;
    runReader(readPs16, fixture.module, noPatterns);
    EXPECT_EQ(fixture.module.loadState, LoadState::streamFailed);
  }
  {
    // The 60 bytes come off sample 2's 100: length 40 remains, its loop at 80 no longer fits and
    // is dropped, and byte 39 still decodes to -3.
    std::vector<std::uint8_t> shortSamples(bytes.begin(), bytes.end() - 60);
    LoadedModule fixture;
    runReader(readPs16, fixture.module, shortSamples);
    EXPECT_EQ(fixture.module.loadState, LoadState::streamFailed);
    ASSERT_NE(fixture.module.findSample(2)->header(), nullptr);
    EXPECT_EQ(fixture.module.findSample(2)->header()->length, 40u);
    EXPECT_EQ(fixture.module.findSample(2)->header()->loopLength, 0u);
    EXPECT_EQ(fixture.module.findSample(2)->header()->byteAt(39), -3);
  }
}

}  // namespace
}  // namespace brellix
