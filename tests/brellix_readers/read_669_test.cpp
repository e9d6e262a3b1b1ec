// The 669 reader on files built in code: header and lists, cells and effects, samples,
// channel doubling and truncated files.
#include <gtest/gtest.h>

#include "brellix/engine/pitch_tables.h"
#include "loaded_module.h"
#include "formats/writers/composer669_writer.h"

namespace brellix::testing {
namespace {

using namespace brellix;
using formats::writers::Cell669;
using formats::writers::Pattern669;
using formats::writers::Song669;
using formats::writers::note669;

// Each test edits song and then calls load, which writes it with write669 and loads the bytes
// under the name SONIC with extension .669; SetUp leaves one order naming one default pattern, so
// an unchanged song already loads.
class Read669 : public ::testing::Test {
 protected:
  LoadedModule loaded;
  Song669 song;
  Module& load() { return loaded.load(formats::writers::write669(song), "SONIC", ".669"); }
  void SetUp() override {
    song.orders = {0};
    song.patterns.resize(1);
  }
};

TEST_F(Read669, HeaderOrdersTemposAndLoop) {
  song.message = "a song message that is not shown";
  song.orders = {0, 1, 0xFF, 2, 0xFF};
  song.tempos = {5, 0, 3};
  song.loopOrder = 1;
  song.patterns.resize(3);
  Module& m = load();
  ASSERT_EQ(m.loadState, LoadState::loaded);
  EXPECT_EQ(m.formatId, FormatId::composer669);
  // The title is the name handed to load; the song message does not appear in it.
  EXPECT_EQ(m.title(), "SONIC");
  EXPECT_EQ(m.initialSpeed, 4);
  EXPECT_EQ(m.initialTempo, 80);
  EXPECT_EQ(m.channelCount, 8);
  EXPECT_FALSE(m.effectsOnRowTick);
  // The song ends at the last byte below 0x80; the 0xFF before it becomes a separator.
  EXPECT_EQ(m.songLength, 4);
  // Module pattern numbers are the file's plus one and a 0xFF separator reads as 0: orders 0, 1,
  // 0xFF, 2 give 1, 2, 0, 3, and position 5, past the song, also gives 0.
  EXPECT_EQ(m.patternNumberAt(1), 1);
  EXPECT_EQ(m.patternNumberAt(2), 2);
  EXPECT_EQ(m.patternNumberAt(3), 0);
  EXPECT_EQ(m.patternNumberAt(4), 3);
  EXPECT_EQ(m.patternNumberAt(5), 0);
  // The loop order is zero-based in the file and one-based here, so 1 becomes 2.
  EXPECT_EQ(m.restartOrder, 2);
  // Tempos follow the order positions one by one, a zero included; a position past the list falls
  // back to the initial speed 4.
  EXPECT_EQ(m.orderSpeedAt(1), 5);
  EXPECT_EQ(m.orderSpeedAt(2), 0);
  EXPECT_EQ(m.orderSpeedAt(3), 3);
  EXPECT_EQ(m.orderSpeedAt(100), 4);
}

// While the break row lies inside the pattern the row count is the break row plus one: 31 gives 32
// and 63 gives 64.
TEST_F(Read669, BreakListGivesTheRowCountWithinThe64Rows) {
  song.patterns.resize(3);
  song.patterns[0].breakRow = 31;
  song.patterns[1].breakRow = 63;
  song.patterns[2].breakRow = 200;  // no such row: the pattern plays its 64
  Module& m = load();
  EXPECT_EQ(m.findPattern(1)->rowCount(), 32);
  EXPECT_EQ(m.findPattern(2)->rowCount(), 64);
  EXPECT_EQ(m.findPattern(3)->rowCount(), 64);
  EXPECT_EQ(m.findPattern(1)->channelCount(), 8);
}

TEST_F(Read669, CellsNotesVolumesAndEffects) {
  Pattern669& p = song.patterns[0];
  p.at(0, 0) = note669(24, 18, 15, 0x23);   // instrument bits split over both bytes
  p.at(1, 7) = Cell669{0xFE, 0x0F, 0xFF};   // volume only: 63
  p.at(2, 3) = note669(0, 1, 0, 0x20);      // tone portamento with value 0: no effect
  p.at(3, 4) = note669(12, 2, 4, 0x31);     // detune raises the period
  p.at(4, 4) = Cell669{0xFF, 0x00, 0x31};   // detune without a note stays without one
  p.at(5, 5) = note669(62, 64, 7, 0x43);  // (note 63 with instrument 64 would be the empty byte 0xFF)
  p.at(6, 6) = Cell669{0xFF, 0x00, 0x56};
  Module& m = load();
  ASSERT_EQ(m.loadState, LoadState::loaded);

  // cellAt takes a one-based order position, row and channel; order 1 plays file pattern 0, so its
  // cell at row 0, channel 0 reads at (1, 1, 1) and p.at(1, 7) at (1, 2, 8).
  const Cell a = m.cellAt(1, 1, 1);
  EXPECT_EQ(a.period, 428);
  EXPECT_EQ(a.instrument, 18);
  EXPECT_EQ(a.volume, 64);  // 4 * 15 + 3 + 1
  EXPECT_EQ(a.effect, 4);
  EXPECT_EQ(a.parameter, 3);

  // Braced Cell values run instrument, period, volume, effect, parameter; a cell holding only a
  // volume reads with no note and no instrument.
  EXPECT_EQ(m.cellAt(1, 2, 8), (Cell{0, 0, 64, 0, 0}));
  EXPECT_EQ(m.cellAt(1, 3, 4), (Cell{1, PeriodTable[0], 1, 0, 0}));
  // File volumes 0, 4 and 7 read as 1, 18 and 30 in these cells, and the detuned note 12 as period
  // 857.
  EXPECT_EQ(m.cellAt(1, 4, 5), (Cell{2, 857, 4 * 4 + 1 + 1, 0, 0}));
  EXPECT_EQ(m.cellAt(1, 5, 5), Cell{});
  EXPECT_EQ(m.cellAt(1, 6, 6), (Cell{64, PeriodTable[62], 4 * 7 + 1 + 1, 5, 0x31}));
  EXPECT_EQ(m.cellAt(1, 7, 7), (Cell{0, 0, 0, 16, 6}));
  EXPECT_EQ(m.cellAt(1, 8, 1), Cell{});
}

TEST_F(Read669, SamplesLoopsAndUnsignedData) {
  song.samples = {
      {"looped", std::vector<std::uint8_t>(5000, 0x80), {}, 1000, 3000},
      {"past end", std::vector<std::uint8_t>(5000, 0x90), {}, 1000, 6000},
      {"backwards", std::vector<std::uint8_t>(100, 0x70), {}, 80, 20},
      {"empty", {}, {}, 0, 0},
      {"thirteen char", {0x00, 0xFF, 0x81}, {}, 0, 0xFFFFF},
  };
  Module& m = load();
  ASSERT_EQ(m.loadState, LoadState::loaded);
  const SampleHeader* looped = m.findSample(1)->header();
  ASSERT_NE(looped, nullptr);
  // For the looped sample the values 1000 and 3000 become loop start 1000 and loop length 2000,
  // end minus start.
  EXPECT_EQ(looped->length, 5000u);
  EXPECT_EQ(looped->loopStart, 1000u);
  EXPECT_EQ(looped->loopLength, 2000u);
  EXPECT_EQ(looped->volume, 64);
  EXPECT_EQ(looped->rateNumerator, SampleHeader::kNeutralRate);
  EXPECT_EQ(looped->rateDenominator, SampleHeader::kNeutralRate);
  // A loop end past the data (6000 > 5000) or before the start (20 < 80) leaves no loop.
  EXPECT_EQ(m.findSample(2)->header()->loopLength, 0u);
  EXPECT_EQ(m.findSample(3)->header()->loopLength, 0u);
  // A sample without data gets no header, yet keeps its name padded to 13 characters.
  EXPECT_EQ(m.findSample(4)->header(), nullptr);
  EXPECT_EQ(m.findSample(4)->name(), "empty        ");
  EXPECT_EQ(m.findSample(5)->name(), "thirteen char");
  // Stored bytes are unsigned and read as the value minus 128: 0x80 gives 0, 0x90 gives 0x10, and
  // 0x00, 0xFF, 0x81 give -128, 127, 1.
  EXPECT_EQ(sampleBytes(m, 1)[0], 0);
  EXPECT_EQ(sampleBytes(m, 2)[4999], 0x10);
  EXPECT_EQ(sampleBytes(m, 5), (std::vector<std::int8_t>{-128, 127, 1}));
}

TEST_F(Read669, MonoAndSpatialModeCopyChannelsToTheOtherSide) {
  for (int c = 0; c < 8; ++c) song.patterns[0].at(0, c) = note669(c, 1, 15);
  loaded.settings.monoMode = true;
  Module& mono = load();
  EXPECT_EQ(mono.channelCount, 16);
  // Channel c's copy sits at doubled[c - 1], with the copies of each pair swapped: channel 1 goes
  // to 10 and channel 2 to 9.
  const int doubled[8] = {10, 9, 12, 11, 14, 13, 16, 15};
  for (int c = 1; c <= 8; ++c) EXPECT_EQ(mono.cellAt(1, 1, doubled[c - 1]), mono.cellAt(1, 1, c)) << c;

  loaded.settings.monoMode = false;
  loaded.settings.spatialMode = true;
  Module& spatial = load();
  // Spatial mode adds four channels; the ninth repeats channel 2 (note 1) and the twelfth channel
  // 3 (note 2), and there is no 13th track.
  EXPECT_EQ(spatial.channelCount, 12);
  EXPECT_EQ(spatial.cellAt(1, 1, 9).period, PeriodTable[1]);
  EXPECT_EQ(spatial.cellAt(1, 1, 12).period, PeriodTable[2]);
  EXPECT_EQ(spatial.findPattern(1)->trackNumber(13), 0);
}

TEST_F(Read669, ShortFilesKeepWhatWasRead) {
  song.patterns.resize(3);
  song.patterns[0].at(0, 0) = note669(24, 1, 15);
  song.samples = {{"huge", {}, 0xFF000000u, 0, 0xFFFFF}};
  song.minimumSize = 0;
  std::vector<std::uint8_t> bytes = formats::writers::write669(song);
  // The cut keeps 497 + 25 bytes ahead of the patterns, two whole patterns of 64 rows × 8 channels
  // × 3 bytes = 1536 each, and 10 bytes of the third.
  bytes.resize(497 + 25 + 1536 * 2 + 10);  // the third pattern is cut
  Module& m = loaded.load(bytes, "CUT", ".669");
  EXPECT_EQ(m.loadState, LoadState::streamFailed);
  EXPECT_EQ(m.cellAt(1, 1, 1).period, 428);
  EXPECT_EQ(m.findPattern(2)->rowCount(), 64);
  EXPECT_EQ(m.findSample(1)->header(), nullptr);  // its data never came

  song.patterns.resize(1);
  song.samples = {{"a", std::vector<std::uint8_t>(3000, 0x80), {}, 0, 2900}, {"b", std::vector<std::uint8_t>(500, 0x80), {}, 0, 0xFFFFF}};
  bytes = formats::writers::write669(song);
  // Sample a's loop, 0 to 2900, is valid for its 3000 declared bytes; only 2000 of them arrive,
  // and both the length and the loop come out as 2000.
  bytes.resize(bytes.size() - 500 - 1000);  // sample a loses its last 1000 bytes, b everything
  Module& cut = loaded.load(bytes, "CUT", ".669");
  EXPECT_EQ(cut.loadState, LoadState::streamFailed);
  ASSERT_NE(cut.findSample(1)->header(), nullptr);
  EXPECT_EQ(cut.findSample(1)->header()->length, 2000u);
  EXPECT_EQ(cut.findSample(1)->header()->loopLength, 2000u);
  EXPECT_EQ(cut.findSample(2)->header(), nullptr);
}

// 100 records of 25 bytes each make 2500 bytes of records; sample 100 holds the single byte 99,
// which reads as 99 - 128.
TEST_F(Read669, ManySamplesWhoseRecordsPassTheHeaderBuffer) {
  song.samples.resize(100);
  for (std::size_t i = 0; i < song.samples.size(); ++i) song.samples[i] = {"s", {static_cast<std::uint8_t>(i)}, {}, 0, 0xFFFFF};
  Module& m = load();
  ASSERT_EQ(m.loadState, LoadState::loaded);
  EXPECT_EQ(sampleBytes(m, 100), std::vector<std::int8_t>{static_cast<std::int8_t>(99 - 128)});
}

}  // namespace
}  // namespace brellix::testing
