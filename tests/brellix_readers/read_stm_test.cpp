// The STM reader on files built in code: header, orders, cells and effects, samples at the
// places their records name, channel doubling and short files.
#include <gtest/gtest.h>

#include "brellix/engine/pitch_tables.h"
#include "brellix/readers/reader_support.h"
#include "loaded_module.h"
#include "formats/writers/stm_writer.h"

namespace brellix::testing {
namespace {

using namespace brellix;
using formats::writers::StmCell;
using formats::writers::StmSample;
using formats::writers::StmSong;
using formats::writers::stmCell;

// Builds STM files with the writer's StmSong, loads them through LoadedModule under ".STM" and
// checks header fields, the order list, cell translation, pattern ends, sample records and where
// sample data is found, the mono and spatial settings, and cut files. SetUp gives one order and
// one empty pattern; tests set cells through at(row, channel), both from 0, or add samples, and
// load() writes the song afresh on each call.
class ReadStm : public ::testing::Test {
 protected:
  LoadedModule loaded;
  StmSong song;
  Module& load() { return loaded.load(formats::writers::writeStm(song), "JIMMY", ".STM"); }
  void SetUp() override {
    song.title = "stm fixture";
    song.orders = {0};
    song.patterns.resize(1);
  }
};

TEST_F(ReadStm, HeaderForBothTrackerNames) {
  for (const char* tracker : {"!Scream!", "BMOD2STM"}) {
    song.tracker = tracker;
    // Speed 6 is expected from this byte.
    song.speedByte = 0x60;
    Module& m = load();
    ASSERT_EQ(m.loadState, LoadState::loaded) << tracker;
    EXPECT_EQ(m.formatId, FormatId::stm);
    EXPECT_EQ(m.title(), "stm fixture         ");
    EXPECT_TRUE(m.effectsOnRowTick);
    EXPECT_EQ(m.initialSpeed, 6);
    EXPECT_EQ(m.initialTempo, 125);
    EXPECT_EQ(m.channelCount, 4);
    EXPECT_EQ(m.restartOrder, 1);
  }
  // Differing only in case, "!SCREAM!" is not claimed as STM.
  song.tracker = "!SCREAM!";
  EXPECT_NE(load().formatId, FormatId::stm);
}

TEST_F(ReadStm, OrdersEndAtTheLastPatternNumberBelow99) {
  // 200 ends the list at 4 entries; 99 is kept and raised to 100 like the pattern numbers around
  // it.
  song.orders = {1, 0, 99, 2, 200};
  song.patterns.resize(3);
  Module& m = load();
  EXPECT_EQ(m.songLength, 4);
  EXPECT_EQ(m.patternNumberAt(1), 2);
  EXPECT_EQ(m.patternNumberAt(2), 1);
  EXPECT_EQ(m.patternNumberAt(3), 100);
  EXPECT_EQ(m.patternNumberAt(4), 3);
}

TEST_F(ReadStm, CellsVolumesAndEffects) {
  auto& p = song.patterns[0];
  // 0x24 is octave 2, semitone 4: note 2 * 12 + 4 = 28 gives period 340.
  p.at(0, 0) = stmCell(0x24, 3, 64, 1, 0x30);
  p.at(0, 1) = stmCell(0x24, 3, 65);       // no volume
  p.at(0, 2) = stmCell(0xFF, 0, 10, 4, 0x0F);  // no note field: volume and effect only
  p.at(0, 3) = stmCell(0xFE, 5, 0);        // not a note, yet the instrument counts
  p.at(1, 0) = stmCell(0x7B, 1, 65);       // octave 7: one octave past the table
  p.at(1, 1) = stmCell(0x2C, 1, 65);       // semitone 12: no note
  p.at(1, 2) = StmCell{0xFF, 0x07, 0xF9, 0x11};  // volume 127 is no volume; command 9 is kept
  Module& m = load();
  ASSERT_EQ(m.loadState, LoadState::loaded);
  // Volume 10 shows as 11 and 0 as 1, while 65 and 127 give no volume.
  EXPECT_EQ(m.cellAt(1, 1, 1), (Cell{3, 340, 64, 16, 3}));
  EXPECT_EQ(m.cellAt(1, 1, 2), (Cell{3, 340, 0, 0, 0}));
  EXPECT_EQ(m.cellAt(1, 1, 3), (Cell{0, 0, 11, 11, 0x0F}));
  EXPECT_EQ(m.cellAt(1, 1, 4), (Cell{5, 0, 1, 0, 0}));
  EXPECT_EQ(m.cellAt(1, 2, 1), (Cell{1, periodOfNote(95), 0, 0, 0}));
  EXPECT_EQ(m.cellAt(1, 2, 2), (Cell{1, 0, 0, 0, 0}));
  EXPECT_EQ(m.cellAt(1, 2, 3), (Cell{0, 0, 0, 45, 0x11}));
}

TEST_F(ReadStm, JumpAndBreakEndThePattern) {
  song.patterns.resize(2);
  song.orders = {0, 1};
  song.patterns[0].at(15, 2) = stmCell(0xFF, 0, 65, 3, 0);
  song.patterns[1].at(40, 0) = stmCell(0xFF, 0, 65, 2, 7);
  Module& m = load();
  // The command on row 15 leaves 16 rows and the one on row 40 leaves 41, with its parameter 7
  // shown as 8.
  EXPECT_EQ(m.findPattern(1)->rowCount(), 16);
  EXPECT_EQ(m.findPattern(2)->rowCount(), 41);
  EXPECT_EQ(m.cellAt(2, 41, 1), (Cell{0, 0, 0, 12, 8}));
}

TEST_F(ReadStm, SampleRecords) {
  song.samples = {
      {"no loop", std::vector<std::uint8_t>(3000, 1), {}, 0, 0xFFFF, 64, 8448},
      {"loop from 0", std::vector<std::uint8_t>(3000, 2), {}, 0, 2000, 80, 16896},
      {"loop past end", std::vector<std::uint8_t>(1000, 3), {}, 500, 4000, 10, 0},
      {"fourteen chars", {}, {}, 0, 0xFFFF, 64, 8448},
  };
  Module& m = load();
  ASSERT_EQ(m.loadState, LoadState::loaded);
  const SampleHeader* a = m.findSample(1)->header();
  ASSERT_NE(a, nullptr);
  // A loop end of 0xFFFF means no loop.
  EXPECT_EQ(a->loopLength, 0u);
  EXPECT_EQ(a->rateNumerator, 8448);
  EXPECT_EQ(a->rateDenominator, 8448);
  const SampleHeader* b = m.findSample(2)->header();
  EXPECT_EQ(b->loopStart, 0u);
  EXPECT_EQ(b->loopLength, 2000u);
  EXPECT_EQ(b->volume, 64);
  // Volume 80 is cut to 64 and the rate 16896 becomes the denominator.
  EXPECT_EQ(b->rateDenominator, 16896);
  const SampleHeader* c = m.findSample(3)->header();
  EXPECT_EQ(c->loopStart, 500u);
  // The loop from 500 to 4000 is cut at the 1000-byte end: 1000 - 500 = 500.
  EXPECT_EQ(c->loopLength, 500u);
  EXPECT_EQ(c->rateDenominator, c->rateNumerator);  // rate 0: unscaled
  EXPECT_EQ(m.findSample(4)->header(), nullptr);
  EXPECT_EQ(m.findSample(4)->name(), "fourteen chars");
  // Slot 31 exists though unused, with no header.
  EXPECT_EQ(m.findSample(31)->header(), nullptr);
}

// Real files put each sample on a 16-byte boundary and name it in the record; older writers
// pack the samples one after another and leave the word 0.
TEST_F(ReadStm, SampleDataFromTheNamedPlaceOrRightAfterThePrevious) {
  // Sample c's 18 bytes span more than one 16-byte paragraph, and its first and last bytes are
  // checked.
  song.samples = {{"a", {10, 11, 12, 13, 14}}, {"b", {20, 21, 22}}, {"c", {30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47}}};
  for (auto layout : {formats::writers::StmSampleLayout::paragraphs, formats::writers::StmSampleLayout::packed}) {
    song.sampleLayout = layout;
    Module& m = load();
    ASSERT_EQ(m.loadState, LoadState::loaded);
    EXPECT_EQ(sampleBytes(m, 1), (std::vector<std::int8_t>{10, 11, 12, 13, 14}));
    EXPECT_EQ(sampleBytes(m, 2), (std::vector<std::int8_t>{20, 21, 22}));
    EXPECT_EQ(sampleBytes(m, 3).front(), 30);
    EXPECT_EQ(sampleBytes(m, 3).back(), 47);
  }
}

TEST_F(ReadStm, MonoAndSpatialMode) {
  for (int c = 0; c < 4; ++c) song.patterns[0].at(0, c) = stmCell(static_cast<std::uint8_t>(0x20 + c), 1, 65);
  loaded.settings.monoMode = true;
  Module& mono = load();
  // Mono mode doubles the four channels to eight.
  EXPECT_EQ(mono.channelCount, 8);
  const int doubled[4] = {6, 5, 8, 7};
  for (int c = 1; c <= 4; ++c) EXPECT_EQ(mono.cellAt(1, 1, doubled[c - 1]), mono.cellAt(1, 1, c));
  loaded.settings.monoMode = false;
  loaded.settings.spatialMode = true;
  Module& spatial = load();
  // Spatial mode adds two: channel 6 repeats channel 1, whose note 0x20 gives PeriodTable[24], and
  // channel 5 repeats channel 2.
  EXPECT_EQ(spatial.channelCount, 6);
  EXPECT_EQ(spatial.cellAt(1, 1, 6).period, PeriodTable[24]);
  EXPECT_EQ(spatial.cellAt(1, 1, 5).period, PeriodTable[25]);
}

TEST_F(ReadStm, ShortFiles) {
  song.patterns.resize(2);
  song.samples = {{"a", {}, 60000}};
  song.minimumSize = 0;
  std::vector<std::uint8_t> bytes = formats::writers::writeStm(song);
  bytes.resize(1168 + 1024 + 500);
  Module& m = loaded.load(bytes, "CUT", ".STM");
  EXPECT_EQ(m.loadState, LoadState::streamFailed);
  EXPECT_NE(m.findPattern(1), nullptr);
  EXPECT_EQ(m.findSample(1)->header(), nullptr);  // its data never came

  song.patterns.resize(1);
  song.samples = {{"a", std::vector<std::uint8_t>(2000, 1)}, {"b", std::vector<std::uint8_t>(100, 2)}};
  bytes = formats::writers::writeStm(song);
  // With one pattern the expected 1500 shows sample data begins at 1168 + 1024, so a keeps 1500 of
  // its 2000 bytes and b gets nothing.
  bytes.resize(1168 + 1024 + 1500);
  Module& cut = loaded.load(bytes, "CUT", ".STM");
  EXPECT_EQ(cut.loadState, LoadState::streamFailed);
  EXPECT_EQ(cut.findSample(1)->header()->length, 1500u);
  EXPECT_EQ(cut.findSample(2)->header(), nullptr);
}

}  // namespace
}  // namespace brellix::testing
