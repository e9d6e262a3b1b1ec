// MED reader on built fixtures: both note layouts, blocks of many tracks and lines, samples
// and names reached by pointers, and pointers that lead nowhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "brellix/engine/pitch_tables.h"
#include "brellix/engine/sequencer.h"
#include "brellix/mixer/mixer.h"
#include "brellix/timer/rate_rounding.h"
#include "brellix/readers/med_effect.h"
#include "brellix/readers/readers.h"
#include "loaded_module.h"
#include "run_reader.h"
#include "formats/writers/med_writer.h"

namespace brellix {
namespace {

using testing::LoadedModule;
using formats::writers::MedBlock;
using formats::writers::MedFile;
using formats::writers::MedLayout;
using formats::writers::MedSample;
using formats::writers::mmd0Cell;
using formats::writers::mmd1Cell;
using testing::runReader;

// Byte i is i × 5 modulo 256.
std::vector<std::uint8_t> ramp(std::size_t length) {
  std::vector<std::uint8_t> bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 5);
  return bytes;
}

// Cells of one line of an "MMD0" block, track by track.
template <std::size_t N>
void putCell(MedBlock& block, unsigned line, unsigned track, const std::array<std::uint8_t, N>& cell) {
  const std::size_t at = (line * block.tracks + track) * N;
  // The first call grows the vector to the whole block, lines × tracks × N zero bytes, so cells
  // never set stay empty.
  if (block.cells.size() < at + N) block.cells.resize(block.lines * block.tracks * N, 0);
  std::copy(cell.begin(), cell.end(), block.cells.begin() + static_cast<std::ptrdiff_t>(at));
}

// Sample 2 is absent, sample 3 has a negative type, sample 4 has a loop running past its data, and
// the two blocks are 64 and 32 lines long.
MedFile smallMmd0() {
  MedFile file;
  file.playSequence = {0, 1, 0};
  file.samples = {
      MedSample{.repeatStartWords = 10, .repeatLengthWords = 20, .volume = 48, .data = ramp(100), .name = "Piano"},
      MedSample{.present = false},
      MedSample{.volume = 64, .type = -1, .data = ramp(10), .name = "Synth"},
      MedSample{.repeatStartWords = 40, .repeatLengthWords = 40, .volume = 64, .data = ramp(100), .name = "Moved"},
  };
  MedBlock first{.tracks = 4, .lines = 64};
  putCell(first, 0, 0, mmd0Cell(13, 1, 0x9, 3));      // note 13, speed 3
  putCell(first, 0, 1, mmd0Cell(1, 19, 0xC, 0x50));   // instrument with bit 4 set, volume limited to 64
  putCell(first, 1, 2, mmd0Cell(63, 35, 0xF, 0xFF));  // instrument with bits 4 and 5 set, note off
  putCell(first, 2, 3, mmd0Cell(0, 4, 0x0, 0x12));    // instrument alone, command 0 with a parameter
  MedBlock second{.tracks = 4, .lines = 32};
  putCell(second, 9, 0, mmd0Cell(25, 1, 0xF, 0x00));  // ends the block with line 10
  file.blocks = {first, second};
  return file;
}

TEST(MedReader, Mmd0SongLoads) {
  LoadedModule fixture;
  Module& module = fixture.module;
  module.setFileName("TUNE", ".MED");
  runReader(readMed, module, smallMmd0().build());

  EXPECT_EQ(module.formatId, FormatId::medMmd0);
  ASSERT_EQ(module.loadState, LoadState::loaded);
  EXPECT_EQ(module.title(), "TUNE");
  EXPECT_EQ(module.initialSpeed, 6);
  EXPECT_EQ(module.initialTempo, 125);
  EXPECT_EQ(module.restartOrder, 1);
  EXPECT_EQ(module.channelCount, 4);
  EXPECT_EQ(module.songLength, 3);
  // The play sequence 0, 1, 0 becomes pattern numbers 1, 2, 1.
  EXPECT_EQ(module.patternNumberAt(1), 1);
  EXPECT_EQ(module.patternNumberAt(2), 2);
  EXPECT_EQ(module.patternNumberAt(3), 1);
  EXPECT_EQ(module.reserved, 64) << "the master volume byte after the track volumes";

  const SampleHeader* piano = module.findSample(1)->header();
  ASSERT_NE(piano, nullptr);
  EXPECT_EQ(module.findSample(1)->name(), std::string("Piano") + std::string(37, ' '));
  EXPECT_EQ(piano->length, 100u);
  // Loop fields count words and are doubled into bytes: start 10 words is byte 20 and length 20
  // words is 40 bytes.
  EXPECT_EQ(piano->loopStart, 20u);
  EXPECT_EQ(piano->loopLength, 40u);
  EXPECT_EQ(piano->volume, 48);
  EXPECT_EQ(piano->byteAt(99), static_cast<std::int8_t>(99 * 5));
  EXPECT_EQ(module.findSample(2)->header(), nullptr) << "zero sample pointer";
  EXPECT_EQ(module.findSample(3)->header(), nullptr) << "synthetic instrument is silent";
  EXPECT_EQ(module.findSample(3)->name().substr(0, 5), "Synth");
  const SampleHeader* moved = module.findSample(4)->header();
  ASSERT_NE(moved, nullptr);
  // Start 40 words is byte 80 and a length of 40 words would end at byte 160, so the loop is cut
  // at the 100-byte end, leaving 20.
  EXPECT_EQ(moved->loopStart, 80u);
  EXPECT_EQ(moved->loopLength, 20u) << "a loop running past the end is cut at the end";

  // Note n reads as PeriodTable[n + 11] here, so note 13 gives 428 and note 1 gives 856; command 9
  // becomes effect 16 with its parameter.
  EXPECT_EQ(module.cellAt(1, 1, 1), (Cell{.instrument = 1, .period = 428, .effect = 16, .parameter = 3}));
  // Instrument 19, which uses bit 4, is kept whole, and command C's parameter 0x50 is held to 64.
  EXPECT_EQ(module.cellAt(1, 1, 2), (Cell{.instrument = 19, .period = 856, .effect = 13, .parameter = 64}));
  // Note 63 goes to periodOf(74), and command F with FF becomes effect 13 with parameter 0.
  EXPECT_EQ(module.cellAt(1, 2, 3), (Cell{.instrument = 35, .period = periodOf(74), .effect = 13, .parameter = 0}));
  // Command 0 with a parameter becomes effect 35 and keeps 0x12, while the cell has no note.
  EXPECT_EQ(module.cellAt(1, 3, 4), (Cell{.instrument = 4, .effect = 35, .parameter = 0x12}));
  EXPECT_EQ(module.findPattern(1)->rowCount(), 64);
  EXPECT_EQ(module.findPattern(2)->rowCount(), 10);
  EXPECT_EQ(module.cellAt(2, 10, 1).period, 214);
}

TEST(MedReader, MultiOctaveSamplesAreSilent) {
  // Types 1 to 7 store one part per octave, which a sample chosen by instrument number alone
  // cannot play; every other type that is not negative stays a plain sample.
  MedFile file = smallMmd0();
  file.samples = {};
  for (std::int16_t type : {0, 1, 2, 7, 8})
    file.samples.push_back(MedSample{.volume = 64, .type = type, .data = ramp(70), .name = "Sound"});
  LoadedModule fixture;
  runReader(readMed, fixture.module, file.build());
  ASSERT_EQ(fixture.module.loadState, LoadState::loaded);
  // Types 1, 2 and 7 land at samples 2 to 4 and are silent; type 0 at sample 1 and type 8 at
  // sample 5 keep their data, and every one keeps its name.
  for (std::uint16_t n = 1; n <= 5; ++n) {
    const bool silent = n >= 2 && n <= 4;
    EXPECT_EQ(fixture.module.findSample(n)->header() == nullptr, silent) << "sample " << n;
    EXPECT_EQ(fixture.module.findSample(n)->name().substr(0, 5), "Sound") << "sample " << n;
  }
}

TEST(MedReader, NoteByteWithBitSevenNamesInstrumentBitFour) {
  MedFile file;
  MedBlock block{.tracks = 1, .lines = 1, .cells = {0x8D, 0x31, 0x00}};
  file.blocks = {block};
  LoadedModule fixture;
  runReader(readMed, fixture.module, file.build());
  ASSERT_EQ(fixture.module.loadState, LoadState::loaded);
  // Bit 7 of 0x8D adds 16 to the instrument, whose other bits come from 0x31 and give 3; the rest
  // of the note byte, 0x0D, is note 13, period 428.
  EXPECT_EQ(fixture.module.cellAt(1, 1, 1), (Cell{.instrument = 16 + 3, .period = 428, .effect = 2}));
}

TEST(MedReader, Mmd1NotesUseFourBytesAndHighNotesStayInsideTheTable) {
  MedFile file;
  file.mmd1 = true;
  MedBlock block{.tracks = 2, .lines = 3};
  putCell(block, 0, 0, mmd1Cell(72, 63, 0x19, 8));  // high command nibble ignored: speed 8
  putCell(block, 0, 1, mmd1Cell(73, 2, 0x0F, 0xFF));
  putCell(block, 1, 0, mmd1Cell(0x7F, 0, 0, 0));
  putCell(block, 2, 1, mmd1Cell(96, 0, 0x1F, 0x00));
  file.blocks = {block};
  LoadedModule fixture;
  runReader(readMed, fixture.module, file.build());
  EXPECT_EQ(fixture.module.formatId, FormatId::medMmd1);
  ASSERT_EQ(fixture.module.loadState, LoadState::loaded);
  EXPECT_EQ(fixture.module.cellAt(1, 1, 1), (Cell{.instrument = 63, .period = 14, .effect = 16, .parameter = 8}));
  EXPECT_EQ(fixture.module.cellAt(1, 1, 2), (Cell{.instrument = 2, .period = 27, .effect = 13, .parameter = 0}));
  // Notes past the table drop by whole octaves until they fit: the index n - 1 + 12 goes 60 down
  // for 0x7F and 24 down for 96.
  EXPECT_EQ(fixture.module.cellAt(1, 2, 1).period, periodOf(0x7F - 1 + 12 - 60));
  EXPECT_EQ(fixture.module.cellAt(1, 3, 2).period, periodOf(96 - 1 + 12 - 24));
  EXPECT_EQ(fixture.module.findPattern(1)->rowCount(), 3) << "F00 on the last line changes nothing";
}

// keptChannels and keptRows are the counts the reader should give for a block of `tracks` tracks
// and `lines` lines.
struct BlockSizeCase {
  bool mmd1;
  unsigned tracks, lines;
  std::uint8_t keptChannels, keptRows;
};

// Blocks of up to 16 tracks play on their own channels; further tracks are dropped, and lines
// past 255 are cut, with the block's notes still read from the right place.
TEST(MedReader, BlocksOfManyTracksAndLines) {
  // More than 16 tracks give 16 channels, more than 255 lines give 255 rows, and 0 tracks give 1
  // channel.
  const std::vector<BlockSizeCase> cases = {
      {false, 12, 64, 12, 64}, {true, 16, 200, 16, 200}, {true, 20, 64, 16, 64},
      {false, 4, 256, 4, 255}, {true, 3, 300, 3, 255},   {true, 0, 8, 1, 8},
  };
  for (const BlockSizeCase& c : cases) {
    MedFile file;
    file.mmd1 = c.mmd1;
    MedBlock block{.tracks = c.tracks, .lines = c.lines};
    for (unsigned t = 0; t < c.tracks; ++t) {
      // Every track gets note 1 + t on its first and last line, so track t reads as PeriodTable[12
      // + t] at both ends.
      for (unsigned line : {0u, c.lines - 1}) {
        if (c.mmd1)
          putCell(block, line, t, mmd1Cell(1 + t, 1, 0, 0));
        else
          putCell(block, line, t, mmd0Cell(1 + t, 1, 0, 0));
      }
    }
    // The block after the big one and the sample after the blocks show that reading continues at
    // the right offsets past dropped tracks and lines.
    file.blocks = {block, MedBlock{.tracks = 1, .lines = 1}};
    file.playSequence = {0, 1};
    file.samples = {MedSample{.data = ramp(10)}};
    const std::string what = std::to_string(c.tracks) + " tracks, " + std::to_string(c.lines) + " lines";
    LoadedModule fixture;
    runReader(readMed, fixture.module, file.build());
    ASSERT_EQ(fixture.module.loadState, LoadState::loaded) << what;
    EXPECT_EQ(fixture.module.channelCount, c.keptChannels) << what;
    const Pattern* pattern = fixture.module.findPattern(1);
    ASSERT_NE(pattern, nullptr) << what;
    EXPECT_EQ(pattern->rowCount(), c.keptRows) << what;
    for (unsigned t = 0; t < std::min(c.tracks, 16u); ++t) {
      EXPECT_EQ(fixture.module.cellAt(1, 1, static_cast<int>(t + 1)).period, PeriodTable[12 + t]) << what;
      // The last line is kept, and so checked, only within 255 lines.
      if (c.lines <= 255) {
        EXPECT_EQ(fixture.module.cellAt(1, static_cast<int>(c.lines), static_cast<int>(t + 1)).period, PeriodTable[12 + t])
            << what;
      }
    }
    EXPECT_EQ(fixture.module.cellAt(1, 1, 17), Cell{}) << what;
    EXPECT_NE(fixture.module.findSample(1)->header(), nullptr) << what;
  }
}

TEST(MedReader, SamplesWithoutExpansionOrInstrumentInfoHaveNoNames) {
  for (bool expansion : {false, true}) {
    MedFile file = smallMmd0();
    file.expansion = expansion;
    file.instrumentInfo = false;
    LoadedModule fixture;
    runReader(readMed, fixture.module, file.build());
    ASSERT_EQ(fixture.module.loadState, LoadState::loaded);
    // Without both the expansion and the instrument info the name is empty, not even padded, while
    // the data still loads: bytes 0 and 1 of the ramp are 0 and 5.
    EXPECT_EQ(fixture.module.findSample(1)->name(), "");
    ASSERT_NE(fixture.module.findSample(1)->header(), nullptr);
    EXPECT_EQ(fixture.module.findSample(1)->header()->byteAt(0), 0);
    EXPECT_EQ(fixture.module.findSample(1)->header()->byteAt(1), 5);
  }
}

// A pointer that leads outside the file never reads there, and never spoils the reads after it.
TEST(MedReader, PointersOutsideTheFile) {
  MedLayout layout;
  const std::vector<std::uint8_t> good = smallMmd0().build(&layout);
  // Returns a copy of the file with a 32-bit value written at byte `at`, most significant byte
  // first: 0x00000110 is written as 00 00 01 10.
  auto patched = [&](std::size_t at, std::uint32_t value) {
    std::vector<std::uint8_t> bytes = good;
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    return bytes;
  };
  const auto far = static_cast<std::uint32_t>(good.size() + 100);
  {
    LoadedModule fixture;
    // A song structure pointer that leads out of the file fails the whole load.
    runReader(readMed, fixture.module, patched(8, far));
    EXPECT_EQ(fixture.module.loadState, LoadState::streamFailed) << "song structure";
  }
  {
    LoadedModule fixture;
    // A bad pointer for sample 1 costs only that sample: sample 4 and the second block still load,
    // and so does the module.
    runReader(readMed, fixture.module, patched(layout.sampleArray, far));
    EXPECT_EQ(fixture.module.loadState, LoadState::loaded) << "sample 1";
    EXPECT_EQ(fixture.module.findSample(1)->header(), nullptr);
    EXPECT_NE(fixture.module.findSample(4)->header(), nullptr);
    EXPECT_EQ(fixture.module.findPattern(2)->rowCount(), 10);
  }
  {
    LoadedModule fixture;
    // A bad pointer for the second block fails the load after the first block has been read with
    // its 64 rows.
    runReader(readMed, fixture.module, patched(layout.blockArray + 4, far));
    EXPECT_EQ(fixture.module.loadState, LoadState::streamFailed) << "block 2";
    EXPECT_EQ(fixture.module.findPattern(1)->rowCount(), 64);
  }
  {
    LoadedModule fixture;
    // A zero block array pointer gives a loaded module with no patterns and one channel.
    runReader(readMed, fixture.module, patched(16, 0));
    EXPECT_EQ(fixture.module.loadState, LoadState::loaded) << "no block array";
    EXPECT_EQ(fixture.module.findPattern(1), nullptr);
    EXPECT_EQ(fixture.module.channelCount, 1);
  }
  {
    LoadedModule fixture;
    // An expansion or instrument-info pointer leading out of the file leaves the samples without
    // names, but the load succeeds.
    runReader(readMed, fixture.module, patched(32, far));
    EXPECT_EQ(fixture.module.loadState, LoadState::loaded) << "expansion";
    EXPECT_EQ(fixture.module.findSample(1)->name(), "");
  }
  {
    LoadedModule fixture;
    runReader(readMed, fixture.module, patched(layout.expansion + 20, far));
    EXPECT_EQ(fixture.module.loadState, LoadState::loaded) << "instrument info";
    EXPECT_EQ(fixture.module.findSample(1)->name(), "");
  }
}

TEST(MedReader, SampleLongerThanTheFileIsCutAndTheBlocksStillLoad) {
  MedFile file = smallMmd0();
  // The declared length of the last sample runs far past the file; the sample keeps what arrived,
  // between 100 and 1000 bytes, and the load fails while the blocks stay loaded.
  file.samples[3].lengthOverride = 1'000'000;
  LoadedModule fixture;
  runReader(readMed, fixture.module, file.build());
  EXPECT_EQ(fixture.module.loadState, LoadState::streamFailed);
  const SampleHeader* cut = fixture.module.findSample(4)->header();
  ASSERT_NE(cut, nullptr);
  EXPECT_GT(cut->length, 100u);
  EXPECT_LT(cut->length, 1'000u);
  EXPECT_EQ(fixture.module.findPattern(2)->rowCount(), 10);
}

TEST(MedReader, LongPlaySequencesAndBlockCountsAreKeptInRange) {
  MedFile file;
  file.playSequence = std::vector<std::uint8_t>(256, 0);
  file.playSequence[5] = 255;
  // The song length 1000 comes out as 256 and a block count of 3000 gives at most 256 patterns,
  // though only one block is stored.
  file.songLengthOverride = 1000;
  file.blockCountOverride = 3000;
  file.blocks = {MedBlock{.tracks = 1, .lines = 4}};
  LoadedModule fixture;
  runReader(readMed, fixture.module, file.build());
  EXPECT_EQ(fixture.module.songLength, 256);
  EXPECT_EQ(fixture.module.patternNumberAt(6), 255) << "block 255 cannot become pattern 256";
  EXPECT_LE(fixture.module.patternCount(), 256u);
}

}  // namespace
}  // namespace brellix

namespace brellix {
namespace {

// The track volumes replace the per-channel master volumes while the song plays; a module of
// another format leaves the option's master volumes alone.
TEST(MedReader, TrackVolumesBecomeTheChannelMasterVolumesOfPlayback) {
  MedFile file = smallMmd0();
  // Track c gets volume 4 × c, so index 5 holds 20.
  for (std::size_t c = 0; c < 16; ++c) file.trackVolumes[c] = static_cast<std::uint8_t>(4 * c);
  LoadedModule fixture;
  runReader(readMed, fixture.module, file.build());
  ASSERT_EQ(fixture.module.loadState, LoadState::loaded);
  ASSERT_TRUE(fixture.module.hasChannelMasterVolumes);
  EXPECT_EQ(fixture.module.channelMasterVolumes[5], 20);

  std::uint16_t underruns = 0;
  // The mixer is built with timer rate rounding, an empty callback, an underrun counter and malloc
  // and free for its memory.
  Mixer mixer{MixerLinks{[](std::uint16_t r) { return roundTimerRate(r); }, [] {}, &underruns,
                         [](std::uint32_t size) { return std::malloc(size); }, [](void* p, std::uint32_t) { std::free(p); }}};
  // Every master volume starts at 255, so the values read after beginSong show that the track
  // volumes replaced them.
  mixer.setAllMasterVolumes(255);
  Sequencer sequencer{mixer};
  ASSERT_TRUE(sequencer.beginSong(fixture.module, false));
  // Mixer channels are one-based while track volumes are zero-based: channel c gets 4 × (c - 1).
  for (int c = 1; c <= 16; ++c) EXPECT_EQ(mixer.masterVolume(c), 4 * (c - 1)) << "channel " << c;

  mixer.setAllMasterVolumes(255);
  // After reset the module has no track volumes; channelCount and songLength are set so that
  // beginSong still accepts it, and the 255 stays.
  fixture.module.reset();
  fixture.module.channelCount = 4;
  fixture.module.songLength = 1;
  EXPECT_FALSE(fixture.module.hasChannelMasterVolumes);
  ASSERT_TRUE(sequencer.beginSong(fixture.module, false));
  EXPECT_EQ(mixer.masterVolume(3), 255);
}

}  // namespace
}  // namespace brellix

namespace brellix {
namespace {

// A block of 16 tracks and 300 lines plays its first 255 rows on 16 channels, then the next order.
TEST(MedReader, WideLongBlockPlaysItsFirst255RowsOnSixteenChannels) {
  MedFile file;
  file.mmd1 = true;
  MedBlock wide{.tracks = 16, .lines = 300};
  for (unsigned t = 0; t < 16; ++t) putCell(wide, 0, t, mmd1Cell(13, 1, 0, 0));
  file.blocks = {wide, MedBlock{.tracks = 1, .lines = 1}};
  file.playSequence = {0, 1};
  // The one sample is 100 bytes of 0x40 with a 50-word loop, which covers all 100 bytes, so every
  // note keeps sounding.
  file.samples = {MedSample{.repeatLengthWords = 50, .data = std::vector<std::uint8_t>(100, 0x40)}};
  LoadedModule fixture;
  runReader(readMed, fixture.module, file.build());
  ASSERT_EQ(fixture.module.loadState, LoadState::loaded);
  // With restart order 0 the song is expected to end after its last order, which lets the loop
  // below stop.
  fixture.module.restartOrder = 0;

  std::uint16_t underruns = 0;
  Mixer mixer{MixerLinks{[](std::uint16_t r) { return roundTimerRate(r); }, [] {}, &underruns,
                         [](std::uint32_t size) { return std::malloc(size); }, [](void* p, std::uint32_t) { std::free(p); }}};
  mixer.allocateBlocks();
  mixer.resetRing();
  mixer.setRate(12000);
  mixer.refreshBlockGeometry();
  Sequencer sequencer{mixer};
  ASSERT_TRUE(sequencer.beginSong(fixture.module, false));
  sequencer.setPlaying(true);
  int lastRowOfFirstOrder = 0;
  std::uint32_t loudColumns = 0;  // bit c: column c carried sound
  for (int frame = 0; frame < 20000 && sequencer.playing(); ++frame) {
    sequencer.frameStep();
    // Overwritten on each frame of order 1, so it ends as the last row that order played: 255.
    if (sequencer.playedOrder() == 1) lastRowOfFirstOrder = sequencer.playedRow();
    // Each full block is checked on its first frame only and handed back by clearing busy; bit c
    // of loudColumns marks a nonzero word in column c.
    while (MixBlock* block = mixer.nextFullBlock()) {
      for (std::size_t c = 0; c < kMixChannels; ++c)
        if (block->frames[0].words[c] != 0) loudColumns |= 1u << c;
      block->busy = 0;
    }
  }
  EXPECT_FALSE(sequencer.playing());
  EXPECT_EQ(lastRowOfFirstOrder, 255);
  // 255 rows of the first order and 1 row of the one-line second order make 256 fetched rows.
  EXPECT_EQ(sequencer.rowsFetched(), 256u);
  // 0xFFFF has bits 0 to 15 set, one for each of the 16 tracks.
  EXPECT_EQ(loudColumns, 0xFFFFu) << "all 16 channels sound";
}

}  // namespace
}  // namespace brellix
