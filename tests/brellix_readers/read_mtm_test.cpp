// The MTM reader on files built in code: header, samples, patterns made of stored tracks,
// the channel count and refused or short files.
#include <gtest/gtest.h>

#include "brellix/engine/pitch_tables.h"
#include "loaded_module.h"
#include "song_player.h"
#include "formats/writers/mtm_writer.h"

namespace brellix::testing {
namespace {

using namespace brellix;
using formats::writers::MtmSample;
using formats::writers::MtmSong;
using formats::writers::MtmTrack;
using formats::writers::mtmRow;

// SetUp builds a one-order song: one track with row 0 set, and one pattern whose first slot holds
// track number 1. Track numbers in patterns count from 1, and 0 means no track. mtmRow(25, 18)
// reads back as instrument 18, period 404.
class ReadMtm : public ::testing::Test {
 protected:
  LoadedModule loaded;
  MtmSong song;
  Module& load() { return loaded.load(formats::writers::writeMtm(song), "FALL1", ".MTM"); }
  void SetUp() override {
    song.title = "mtm fixture";
    song.orders = {0};
    song.tracks.resize(1);
    song.tracks[0][0] = mtmRow(25, 18);
    song.patterns = {{1}};
    song.comment = "a comment";
  }
};

// The title is padded to 20 and restartOrder is 1. The pattern has 32 slots even with 6 channels.
TEST_F(ReadMtm, HeaderAndChannelCount) {
  song.channels = 6;
  Module& m = load();
  ASSERT_EQ(m.loadState, LoadState::loaded);
  EXPECT_EQ(m.formatId, FormatId::mtm);
  EXPECT_EQ(m.title(), "mtm fixture         ");
  EXPECT_EQ(m.initialSpeed, 6);
  EXPECT_EQ(m.initialTempo, 125);
  EXPECT_EQ(m.restartOrder, 1);
  EXPECT_EQ(m.channelCount, 6);
  // Patterns keep a slot for every entry of the track sequence.
  EXPECT_EQ(m.findPattern(1)->slotCount(), 32);
  EXPECT_EQ(m.cellAt(1, 1, 1), (Cell{18, 404, 0, 0, 0}));
}

// Stored counts are clamped: 33 plays as 16, and 0 as 1.
TEST_F(ReadMtm, ChannelCountWithinThePlayersSixteen) {
  for (auto [stored, played] : {std::pair{33, 16}, std::pair{16, 16}, std::pair{0, 1}, std::pair{1, 1}}) {
    song.channels = static_cast<std::uint8_t>(stored);
    EXPECT_EQ(load().channelCount, played) << stored;
  }
}

// All 20 slots of the pattern use track 1, and the sample is 4000 bytes of 0xC0. soundingChannels
// has one bit per channel, so 0xFFFF means all 16 channels sounded.
TEST_F(ReadMtm, SixteenChannelsAllPlay) {
  song.channels = 16;
  song.samples = {MtmSample{.name = "s", .data = std::vector<std::uint8_t>(4000, 0xC0)}};
  song.tracks[0][0] = mtmRow(25, 1);
  song.patterns = {{}};
  for (int c = 0; c < 20; ++c) song.patterns[0][static_cast<std::size_t>(c)] = 1;
  Module& m = load();
  ASSERT_EQ(m.loadState, LoadState::loaded);
  ASSERT_EQ(m.channelCount, 16);
  const PlayResult played = playSong(m, 1000);
  EXPECT_TRUE(played.looped);
  EXPECT_EQ(played.soundingChannels, 0xFFFF);
}

// Orders {3, 2, 1, 0}, so order 1 plays file pattern 3 = {1, 99, 1}. patternCount is 4 patterns
// plus element 0. Order 4 plays file pattern 0, whose third slot is tracks[1]. Its row 5 effect
// 0xC becomes 13, and the parameter 0x50 comes back capped at 64.
TEST_F(ReadMtm, PatternsFromStoredTracks) {
  song.orders = {3, 2, 1, 0};
  song.tracks.resize(3);
  song.tracks[1][5] = mtmRow(1, 1, 0xC, 0x50);
  song.tracks[2][9] = mtmRow(0, 0, 0xD, 0x12);
  song.patterns = {{1, 0, 2}, {2, 1}, {3}, {1, 99, 1}};
  Module& m = load();
  ASSERT_EQ(m.loadState, LoadState::loaded);
  EXPECT_EQ(m.songLength, 4);
  EXPECT_EQ(m.patternNumberAt(1), 4);
  EXPECT_EQ(m.patternCount(), 5u);
  // Order 1 plays the file's pattern 3.
  EXPECT_EQ(m.cellAt(1, 1, 1), (Cell{18, 404, 0, 0, 0}));
  EXPECT_EQ(m.cellAt(1, 1, 2), Cell{});  // track 99 is not stored
  EXPECT_EQ(m.cellAt(1, 1, 3), (Cell{18, 404, 0, 0, 0}));
  // A stored track used twice becomes two tracks of the model.
  EXPECT_NE(m.findPattern(4)->trackNumber(1), m.findPattern(4)->trackNumber(3));
  EXPECT_EQ(m.cellAt(4, 6, 3), (Cell{1, PeriodTable[1], 0, 13, 64}));
  EXPECT_EQ(m.findPattern(3)->rowCount(), 10);  // the break on row 10
  EXPECT_EQ(m.cellAt(2, 10, 1).effect, 14);
  EXPECT_EQ(m.findPattern(1)->rowCount(), 64);
}

// "looped" covers loop 100..600 (length 500), volume 70 capped at 64, and unsigned 0x90 becoming
// 0x10. A loop ending past the data, or ending before it starts, gives loop length 0. A sample
// with no data gets no header.
TEST_F(ReadMtm, SamplesAfterTheComment) {
  song.samples = {
      MtmSample{.name = "looped", .data = std::vector<std::uint8_t>(1000, 0x90), .loopStart = 100, .loopEnd = 600, .volume = 70},
      MtmSample{.name = "loop past end", .data = {0x80, 0x7F}, .loopStart = 0, .loopEnd = 3},
      MtmSample{.name = "backwards", .data = std::vector<std::uint8_t>(100, 0x80), .loopStart = 50, .loopEnd = 10},
      MtmSample{.name = "none"},
  };
  Module& m = load();
  ASSERT_EQ(m.loadState, LoadState::loaded);
  const SampleHeader* a = m.findSample(1)->header();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->loopStart, 100u);
  EXPECT_EQ(a->loopLength, 500u);
  EXPECT_EQ(a->volume, 64);
  EXPECT_EQ(sampleBytes(m, 1)[999], 0x10);
  EXPECT_EQ(m.findSample(2)->header()->loopLength, 0u);
  EXPECT_EQ(sampleBytes(m, 2), (std::vector<std::int8_t>{0, -1}));
  EXPECT_EQ(m.findSample(3)->header()->loopLength, 0u);
  EXPECT_EQ(m.findSample(4)->header(), nullptr);
  EXPECT_EQ(m.findSample(4)->name(), "none                  ");
}

// One sample with attribute 1 (16-bit) refuses the file. The channel count is already set by then,
// but no pattern is built.
TEST_F(ReadMtm, SixteenBitSamplesAreRefusedButTheModuleStaysPlayable) {
  song.channels = 4;
  song.samples = {MtmSample{.name = "eight", .data = {1, 2}}, MtmSample{.name = "sixteen", .data = {1, 2}, .attribute = 1}};
  Module& m = load();
  EXPECT_EQ(m.loadState, LoadState::refused);
  EXPECT_EQ(m.channelCount, 4);
  EXPECT_EQ(m.patternCount(), 0u);
}

// First cut: 1000 of the 3000 sample bytes are removed, leaving 2000. Second cut: 2100 bytes ends
// inside the 20 tracks, so the channel count is kept but the 50000-byte sample never gets data.
TEST_F(ReadMtm, ShortFiles) {
  song.minimumSize = 0;
  song.samples = {MtmSample{.name = "a", .data = std::vector<std::uint8_t>(3000, 0x80)}};
  std::vector<std::uint8_t> bytes = formats::writers::writeMtm(song);
  bytes.resize(bytes.size() - 1000);
  Module& cut = loaded.load(bytes, "CUT", ".MTM");
  EXPECT_EQ(cut.loadState, LoadState::streamFailed);
  EXPECT_EQ(cut.findSample(1)->header()->length, 2000u);

  song.samples = {MtmSample{.name = "never", .length = 50000}};
  song.tracks.resize(20);
  song.patterns = {{20}};
  bytes = formats::writers::writeMtm(song);
  bytes.resize(2100);  // inside the tracks: the sequences are gone
  Module& m = loaded.load(bytes, "CUT", ".MTM");
  EXPECT_EQ(m.loadState, LoadState::streamFailed);
  EXPECT_EQ(m.channelCount, 4);
  EXPECT_EQ(m.findSample(1)->header(), nullptr);  // its data never came
}

}  // namespace
}  // namespace brellix::testing
