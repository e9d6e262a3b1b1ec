// The S3M readers on files built in code, in the usual and the early header layout: orders,
// packed patterns, channels, instruments and their data, and damaged files.
#include <gtest/gtest.h>

#include "brellix/engine/pitch_tables.h"
#include "brellix/readers/reader_support.h"
#include "loaded_module.h"
#include "song_player.h"
#include "formats/writers/s3m_writer.h"

namespace brellix::testing {
namespace {

using namespace brellix;
using formats::writers::S3mEvent;
using formats::writers::S3mFileLayout;
using formats::writers::S3mInstrument;
using formats::writers::S3mPattern;
using formats::writers::S3mSong;

// Builds S3M files with the writer's S3mSong, loads them through LoadedModule under ".S3M" and
// checks the Module, in the usual header layout and, through ReadS3mEarly, the early one.
// noteEvent, volumeEvent and commandEvent each fill one field of an event for a channel counted
// from 0, which cellAt counts from 1. The fixture's SetUp gives every test one order, one pattern
// with a note on row 0 and one 100-byte instrument, and load() writes the song afresh each time.
// Tests cover header numbers, order markers, packed cells, channel counting, instrument records,
// signedness, packed deltas and damaged or cut files.
S3mEvent noteEvent(int channel, std::uint8_t note, std::uint8_t instrument) {
  return S3mEvent{channel, std::pair{note, instrument}, {}, {}};
}
S3mEvent volumeEvent(int channel, std::uint8_t volume) { return S3mEvent{channel, {}, volume, {}}; }
S3mEvent commandEvent(int channel, std::uint8_t command, std::uint8_t info) {
  return S3mEvent{channel, {}, {}, std::pair{command, info}};
}

class ReadS3m : public ::testing::Test {
 protected:
  LoadedModule loaded;
  S3mSong song;
  // The title checked later comes from song.title, padded with spaces, not from the name passed
  // here.
  Module& load() { return loaded.load(formats::writers::writeS3m(song), "TUNE", ".S3M"); }
  void SetUp() override {
    song.title = "S3M fixture";
    song.orders = {0};
    song.patterns.resize(1);
    song.patterns[0].rows[0] = {noteEvent(0, 0x40, 1)};
    song.instruments = {S3mInstrument{.name = "one", .data = std::vector<std::uint8_t>(100, 5)}};
  }
};

TEST_F(ReadS3m, HeaderNumbers) {
  song.speed = 5;
  song.tempo = 140;
  Module& m = load();
  ASSERT_EQ(m.loadState, LoadState::loaded);
  EXPECT_EQ(m.formatId, FormatId::s3m);
  EXPECT_EQ(m.title(), "S3M fixture                 ");
  EXPECT_TRUE(m.effectsOnRowTick);
  EXPECT_EQ(m.initialSpeed, 5);
  EXPECT_EQ(m.initialTempo, 140);
  EXPECT_EQ(m.restartOrder, 0);
}

TEST_F(ReadS3m, TempoZeroWouldStopTheSongAndIsTaken125) {
  song.tempo = 0;
  EXPECT_EQ(load().initialTempo, 125);
}

TEST_F(ReadS3m, OrdersWithMarkersAndTrailingEnds) {
  // The trailing 0xFF entries end the song at 4 entries; 0xFE shows as 255 at position 3, real
  // patterns are raised by one, and position 5 reads 0.
  song.orders = {0, 1, 0xFE, 2, 0xFF, 0xFF};
  song.patterns.resize(3);
  Module& m = load();
  ASSERT_EQ(m.loadState, LoadState::loaded);
  EXPECT_EQ(m.songLength, 4);
  EXPECT_EQ(m.patternNumberAt(1), 1);
  EXPECT_EQ(m.patternNumberAt(2), 2);
  EXPECT_EQ(m.patternNumberAt(3), 255);
  EXPECT_EQ(m.patternNumberAt(4), 3);
  EXPECT_EQ(m.patternNumberAt(5), 0);
}

TEST_F(ReadS3m, MoreThan256OrdersKeepTheFirst256AndTheTablesAfterThem) {
  song.orders.assign(300, 0);
  // Index 255 is the 256th and last entry kept; its pattern loads as number 2, whose note 0x41
  // gives period 404.
  song.orders[255] = 1;
  song.patterns.resize(2);
  song.patterns[1].rows[0] = {noteEvent(0, 0x41, 1)};
  Module& m = load();
  ASSERT_EQ(m.loadState, LoadState::loaded);
  EXPECT_EQ(m.songLength, 256);
  EXPECT_EQ(m.patternNumberAt(256), 2);
  EXPECT_EQ(m.cellAt(256, 1, 1).period, 404);
  // The instrument still loads, so the reader found the tables stored after all 300 orders.
  ASSERT_NE(m.findSample(1)->header(), nullptr);
  EXPECT_EQ(m.findSample(1)->header()->length, 100u);
}

TEST_F(ReadS3m, PatternsAndInstrumentsNoOrderOrCellNamesAreNotRead) {
  song.patterns.resize(2);
  song.patterns[1].rows[0] = {noteEvent(0, 0x40, 2)};
  song.patterns[1].lengthWordOverride = 60000;  // would fail the load if it were read
  // Only pattern 1, which no order names, uses instrument 2, so neither that pattern's cells nor
  // the instrument's data are read; only its name comes through.
  song.instruments.push_back(S3mInstrument{.name = "unused", .data = std::vector<std::uint8_t>(100, 5)});
  Module& m = load();
  ASSERT_EQ(m.loadState, LoadState::loaded);
  EXPECT_EQ(m.patternCount(), 2u);  // element 0 and pattern 1
  EXPECT_NE(m.findSample(1)->header(), nullptr);
  EXPECT_EQ(m.findSample(2)->header(), nullptr);
  EXPECT_EQ(m.findSample(2)->name(), "unused                ");
}

TEST_F(ReadS3m, NotesVolumesAndEffectsOfPackedCells) {
  auto& rows = song.patterns[0].rows;
  rows[0] = {noteEvent(0, 0x41, 1), S3mEvent{1, std::pair<std::uint8_t, std::uint8_t>{0x2B, 1}, 64, std::pair<std::uint8_t, std::uint8_t>{4, 0xF3}}};
  // Cell volume is the read volume plus one, 0 for none: 20 shows as 21, and 200 is cut to 63 and
  // shows as 64.
  rows[1] = {volumeEvent(2, 20), commandEvent(3, 4, 0x3F)};
  // The high nibble is the octave and the low one the semitone, counted from octave 2: 0x2B gives
  // PeriodTable[11] and 0x9B gives (9 - 2) * 12 + 11 = 95.
  rows[2] = {noteEvent(0, 0xFE, 0), noteEvent(1, 0xFF, 0), noteEvent(2, 0x1C, 1), noteEvent(3, 0x9B, 1)};
  rows[3] = {commandEvent(0, 20, 0x80), volumeEvent(1, 200)};
  Module& m = load();
  ASSERT_EQ(m.loadState, LoadState::loaded);
  EXPECT_EQ(m.cellAt(1, 1, 1), (Cell{1, 404, 0, 0, 0}));
  EXPECT_EQ(m.cellAt(1, 1, 2), (Cell{1, PeriodTable[11], 64, 28, 3}));  // volume 64 reads as 63
  EXPECT_EQ(m.cellAt(1, 2, 3), (Cell{0, 0, 21, 0, 0}));
  EXPECT_EQ(m.cellAt(1, 2, 4), (Cell{0, 0, 0, 27, 3}));
  EXPECT_EQ(m.cellAt(1, 3, 1), Cell{});                        // note off: no note
  EXPECT_EQ(m.cellAt(1, 3, 2), Cell{});                        // no note
  EXPECT_EQ(m.cellAt(1, 3, 3), (Cell{1, 0, 0, 0, 0}));         // octave 1 is below the table
  EXPECT_EQ(m.cellAt(1, 3, 4), (Cell{1, periodOfNote(95), 0, 0, 0}));  // octave 9, one past the table
  EXPECT_EQ(m.cellAt(1, 4, 1), (Cell{0, 0, 0, 56, 0x80}));     // "T": kept, no action
  EXPECT_EQ(m.cellAt(1, 4, 2), (Cell{0, 0, 64, 0, 0}));
}

TEST_F(ReadS3m, JumpAndBreakEndThePatternWithTheirRow) {
  song.patterns.resize(2);
  song.orders = {0, 1};
  song.patterns[0].rows[9] = {commandEvent(2, 3, 0)};
  // Row 20 lies past the end set on row 9, so it never counts.
  song.patterns[0].rows[20] = {commandEvent(0, 2, 0)};
  song.patterns[1].rows[30] = {commandEvent(0, 2, 0)};
  song.patterns[1].rows[40] = {commandEvent(1, 3, 0)};
  Module& m = load();
  EXPECT_EQ(m.findPattern(1)->rowCount(), 10);
  EXPECT_EQ(m.findPattern(2)->rowCount(), 31);
  // Order position 2 plays pattern 2, whose command 2 with info 0 is expected as effect 12 with
  // parameter 1.
  EXPECT_EQ(m.cellAt(2, 31, 1), (Cell{0, 0, 0, 12, 1}));
}

TEST_F(ReadS3m, ChannelCountFollowsTheChannelsEventsUse) {
  struct Case {
    std::vector<S3mEvent> events;
    int channels;
  };
  // Channels count from 0, so events on 0 and 3 give 4 channels.
  const Case cases[] = {
      {{noteEvent(0, 0x40, 1), noteEvent(3, 0x40, 1)}, 4},
      {{noteEvent(0, 0x40, 1), commandEvent(5, 1, 3)}, 6},  // a speed change alone keeps its channel
      {{noteEvent(0, 0x40, 1), noteEvent(15, 0x40, 1)}, 16},
      {{noteEvent(0, 0x40, 1), noteEvent(20, 0x40, 1)}, 1},  // past the 16 channels: never played
  };
  for (const auto& c : cases) {
    song.patterns[0].rows[0] = c.events;
    Module& m = load();
    ASSERT_EQ(m.loadState, LoadState::loaded);
    EXPECT_EQ(m.channelCount, c.channels);
    // Every pattern keeps 16 channels of cells whatever the module's count.
    EXPECT_EQ(m.findPattern(1)->channelCount(), 16);
  }
}

TEST_F(ReadS3m, SixteenChannelsAllPlay) {
  song.instruments[0].data = std::vector<std::uint8_t>(4000, 0x40);
  song.patterns[0].rows[0].clear();
  for (int c = 0; c < 16; ++c) song.patterns[0].rows[0].push_back(noteEvent(c, 0x40, 1));
  Module& m = load();
  ASSERT_EQ(m.loadState, LoadState::loaded);
  ASSERT_EQ(m.channelCount, 16);
  const PlayResult played = playSong(m, 1000);
  EXPECT_TRUE(played.ended);
  // 0xFFFF has one bit per channel, all 16 set.
  EXPECT_EQ(played.soundingChannels, 0xFFFF);
}

TEST_F(ReadS3m, InstrumentRecordAndDetectedSignedness) {
  std::vector<std::uint8_t> wave(1000);
  for (std::size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<std::uint8_t>(i % 2 ? 0x90 : 0x70);  // swings around 0x80: unsigned
  song.instruments = {
      S3mInstrument{.name = "a name of more than twenty-two", .data = wave, .loopBegin = 100, .loopEnd = 900, .volume = 70, .flags = 1, .rate = 16726},
      S3mInstrument{.name = "loop off", .data = std::vector<std::uint8_t>(300, 0x05), .loopBegin = 10, .loopEnd = 20, .flags = 0, .rate = 0},
      S3mInstrument{.type = 2, .name = "adlib", .data = std::vector<std::uint8_t>(300, 0x05)},
  };
  song.patterns[0].rows[0] = {noteEvent(0, 0x40, 1), noteEvent(1, 0x40, 2), noteEvent(2, 0x40, 3)};
  Module& m = load();
  ASSERT_EQ(m.loadState, LoadState::loaded);
  const SampleHeader* a = m.findSample(1)->header();
  ASSERT_NE(a, nullptr);
  // Names are cut to 22 characters.
  EXPECT_EQ(m.findSample(1)->name(), "a name of more than tw");
  EXPECT_EQ(a->length, 1000u);
  EXPECT_EQ(a->loopStart, 100u);
  // Loop length is end minus begin, 900 - 100 = 800; flags 1 turns the loop on.
  EXPECT_EQ(a->loopLength, 800u);
  EXPECT_EQ(a->volume, 64);
  // The rate is kept as a fraction, 8363 over the stored 16726.
  EXPECT_EQ(a->rateNumerator, 8363);
  EXPECT_EQ(a->rateDenominator, 16726);
  // Byte 0 is 0x70; read as unsigned it becomes 112 - 128 = -16.
  EXPECT_EQ(sampleBytes(m, 1)[0], -16);
  const SampleHeader* b = m.findSample(2)->header();
  ASSERT_NE(b, nullptr);
  // Flags 0 leaves no loop though begin 10 and end 20 are set.
  EXPECT_EQ(b->loopLength, 0u);
  EXPECT_EQ(b->rateDenominator, b->rateNumerator);  // rate 0: no scaling, no division by 0
  EXPECT_EQ(sampleBytes(m, 2)[0], 5);               // signed data stays
  // Type 2 gives neither data nor a name.
  EXPECT_EQ(m.findSample(3)->header(), nullptr);
  EXPECT_EQ(m.findSample(3)->name(), "");
}

// Pack byte 4: a table of 16 signed steps, then two steps a byte, low nibble first.
std::vector<std::uint8_t> packedSteps(std::vector<std::uint8_t> nibbles) {
  std::vector<std::uint8_t> stored = {0, 1, 2, 3, 4, 5, 6, 7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF};
  for (std::size_t i = 0; i < nibbles.size(); i += 2)
    stored.push_back(static_cast<std::uint8_t>(nibbles[i] | (i + 1 < nibbles.size() ? nibbles[i + 1] << 4 : 0)));
  return stored;
}

TEST_F(ReadS3m, DeltaPackedSamplesAreDecoded) {
  // Steps +3, +3, -1, +7, -8 from 0: 3, 6, 5, 12, 4 (the unused high nibble of the last byte is 0).
  song.instruments = {S3mInstrument{.name = "packed", .data = packedSteps({3, 3, 0xF, 7, 8}), .length = 5, .loopBegin = 1,
                                    .loopEnd = 5, .pack = 4, .flags = 1},
                      S3mInstrument{.name = "plain", .data = {0x10, 0xF0, 0x10, 0xF0}}};
  song.patterns[0].rows[0] = {noteEvent(0, 0x40, 1), noteEvent(1, 0x40, 2)};
  Module& m = load();
  ASSERT_EQ(m.loadState, LoadState::loaded);
  const SampleHeader* packed = m.findSample(1)->header();
  ASSERT_NE(packed, nullptr);
  EXPECT_EQ(packed->length, 5u);
  // Loop end 5 minus begin 1 gives 4.
  EXPECT_EQ(packed->loopLength, 4u);
  EXPECT_EQ(sampleBytes(m, 1), (std::vector<std::int8_t>{3, 6, 5, 12, 4}));
  // The plain bytes stay signed, so 0xF0 is -0x10.
  EXPECT_EQ(sampleBytes(m, 2), (std::vector<std::int8_t>{0x10, -0x10, 0x10, -0x10}));

  // Cut short by the file's end: the steps that are there still decode.
  std::vector<std::uint8_t> nibbles = {3, 3, 0xF, 7, 8};
  nibbles.resize(8000, 0);  // step 0
  song.minimumSize = 0;
  // 8000 steps pack two to a byte into 4000 bytes after the 16-byte table; dropping 1000 leaves
  // 3000 bytes, so 6000 steps.
  song.instruments = {S3mInstrument{.name = "long", .data = packedSteps(nibbles), .length = 8000, .pack = 4}};
  song.patterns[0].rows[0] = {noteEvent(0, 0x40, 1)};
  std::vector<std::uint8_t> bytes = formats::writers::writeS3m(song);
  bytes.resize(bytes.size() - 1000);  // 6000 steps left
  Module& cut = loaded.load(bytes, "CUT", ".S3M");
  EXPECT_EQ(cut.loadState, LoadState::streamFailed);
  const std::vector<std::int8_t> decoded = sampleBytes(cut, 1);
  ASSERT_EQ(decoded.size(), 6000u);
  EXPECT_EQ(std::vector<std::int8_t>(decoded.begin(), decoded.begin() + 5), (std::vector<std::int8_t>{3, 6, 5, 12, 4}));
  // The zero steps after the fifth keep the value at 4 to the end.
  EXPECT_EQ(decoded.back(), 4);
}

TEST_F(ReadS3m, SampleDataPastTheEndOfTheFileIsCut) {
  song.minimumSize = 0;
  song.instruments[0].data = std::vector<std::uint8_t>(3000, 1);
  song.instruments[0].loopBegin = 0;
  song.instruments[0].loopEnd = 3000;
  song.instruments[0].flags = 1;
  std::vector<std::uint8_t> bytes = formats::writers::writeS3m(song);
  bytes.resize(bytes.size() - 1000);
  Module& m = loaded.load(bytes, "CUT", ".S3M");
  EXPECT_EQ(m.loadState, LoadState::streamFailed);
  ASSERT_NE(m.findSample(1)->header(), nullptr);
  // Dropping 1000 of the 3000 data bytes leaves 2000, and the loop from 0 to 3000 is cut to match.
  EXPECT_EQ(m.findSample(1)->header()->length, 2000u);
  EXPECT_EQ(m.findSample(1)->header()->loopLength, 2000u);
}

TEST_F(ReadS3m, DamagedPatternsAndParagraphs) {
  song.patterns.resize(3);
  song.orders = {0, 1, 2};
  song.patterns[0].packedOverride = std::vector<std::uint8_t>{0x20, 0x40};  // an event cut off at the end
  song.patterns[1].lengthWordOverride = 1;  // shorter than its own length word
  song.patterns[2].rows[0] = {noteEvent(0, 0x40, 1)};
  std::vector<std::uint8_t> bytes = formats::writers::writeS3m(song);
  // Pattern 3's paragraph points at the header: such a pattern is empty.
  const std::size_t patternTable = 0x60 + song.orders.size() + 2 * song.instruments.size();
  bytes[patternTable + 4] = 0;
  bytes[patternTable + 5] = 0;
  Module& m = loaded.load(bytes, "BAD", ".S3M");
  ASSERT_EQ(m.loadState, LoadState::loaded);
  EXPECT_EQ(m.cellAt(1, 1, 1), Cell{});  // the event's instrument byte was missing
  // Despite its length word of 1, pattern 2 keeps its 64 rows.
  EXPECT_EQ(m.findPattern(2)->rowCount(), 64);
  EXPECT_EQ(m.findPattern(3)->rowCount(), 64);
  EXPECT_EQ(m.cellAt(3, 1, 1), Cell{});
}

TEST_F(ReadS3m, PatternPastTheEndOfTheFileFailsTheLoad) {
  std::vector<std::uint8_t> bytes = formats::writers::writeS3m(song);
  const std::size_t patternTable = 0x60 + song.orders.size() + 2 * song.instruments.size();
  // 0xFFFF as pattern 1's paragraph points past the end of the file.
  bytes[patternTable] = 0xFF;
  bytes[patternTable + 1] = 0xFF;
  Module& m = loaded.load(bytes, "BAD", ".S3M");
  EXPECT_EQ(m.loadState, LoadState::streamFailed);
  EXPECT_EQ(m.findPattern(1)->rowCount(), 64);
  // The failed load still leaves a 64-row pattern and at most 16 channels.
  EXPECT_LE(m.channelCount, 16);
}

// Runs the ReadS3m fixture with the early layout: the base SetUp builds the song first, then the
// layout is switched.
class ReadS3mEarly : public ReadS3m {
 protected:
  void SetUp() override {
    ReadS3m::SetUp();
    song.layout = S3mFileLayout::early;
  }
};

TEST_F(ReadS3mEarly, HeaderNotesSpeedAndRate) {
  song.speed = 7;
  song.title = "an early layout title";
  song.instruments[0].rate = 8448;
  song.patterns[0].rows[0] = {noteEvent(0, 0x21, 1), commandEvent(1, 1, 0x50)};
  song.patterns[0].rows[5] = {noteEvent(0, 0xEB, 1)};  // raised by two octaves it wraps to no note
  Module& m = load();
  ASSERT_EQ(m.loadState, LoadState::loaded);
  EXPECT_EQ(m.formatId, FormatId::s3mEarly);
  // The early layout keeps 20 title characters.
  EXPECT_EQ(m.title(), "an early layout titl");
  EXPECT_EQ(m.initialSpeed, 7);
  EXPECT_EQ(m.initialTempo, 125);
  EXPECT_TRUE(m.effectsOnRowTick);
  EXPECT_EQ(m.songLength, 1);
  EXPECT_EQ(m.cellAt(1, 1, 1).period, 404);  // note byte 0x21 + 0x20: octave 4, C#
  EXPECT_EQ(m.cellAt(1, 1, 2), (Cell{0, 0, 0, 16, 5}));
  EXPECT_EQ(m.cellAt(1, 6, 1), (Cell{1, 0, 0, 0, 0}));
  EXPECT_EQ(m.findSample(1)->header()->rateNumerator, 8448);
  // Rate 8448 gives 8448 over 8448, so no scaling.
  EXPECT_EQ(m.findSample(1)->header()->rateDenominator, 8448);
}

TEST_F(ReadS3mEarly, OrderRecordsAndPatternsWithoutLengthWord) {
  song.earlyVersion = 14;
  // 0xFF ends the orders after two entries.
  song.orders = {1, 0, 0xFF};
  song.patterns.resize(2);
  song.patterns[1].rows[0] = {noteEvent(0, 0x20, 1)};
  song.patterns[1].rows.resize(70);  // rows past 64 are not read
  song.patterns[1].rows[66] = {commandEvent(0, 2, 0)};
  Module& m = load();
  ASSERT_EQ(m.loadState, LoadState::loaded);
  EXPECT_EQ(m.songLength, 2);
  EXPECT_EQ(m.patternNumberAt(1), 2);
  EXPECT_EQ(m.patternNumberAt(2), 1);
  // Position 1 plays song pattern 1, whose note 0x20 raised by 0x20 is 0x40, period 428.
  EXPECT_EQ(m.cellAt(1, 1, 1).period, 428);
  // The jump on row 66 is never read, so all 64 rows stay.
  EXPECT_EQ(m.findPattern(2)->rowCount(), 64);
  EXPECT_EQ(m.cellAt(2, 1, 1).period, 107);  // 0x40 + 0x20: octave 6
}

TEST_F(ReadS3mEarly, SignatureAtBothPlacesReadsTheEarlyLayout) {
  std::vector<std::uint8_t> bytes = formats::writers::writeS3m(song);
  // With the mark also at 0x2C, where the usual layout keeps it, the file still loads as the early
  // layout.
  bytes[0x2C] = 'S';
  bytes[0x2D] = 'C';
  bytes[0x2E] = 'R';
  bytes[0x2F] = 'M';
  EXPECT_EQ(loaded.load(bytes).formatId, FormatId::s3mEarly);
}

}  // namespace
}  // namespace brellix::testing
