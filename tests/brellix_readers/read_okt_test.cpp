// The OKT reader on chunk lists built in code: the chunks it reads, patterns, samples and
// their bodies, and damaged or unusual chunks.
#include <gtest/gtest.h>

#include "brellix/engine/pitch_tables.h"
#include "loaded_module.h"
#include "song_player.h"
#include "formats/writers/okt_writer.h"

namespace brellix::testing {
namespace {

using namespace brellix;
using formats::writers::OktNote;
using formats::writers::OktSampleRecord;
using formats::writers::OktSong;
using formats::writers::oktCmod;
using formats::writers::oktPatt;
using formats::writers::oktPbod;
using formats::writers::oktSamp;
using formats::writers::oktSbod;
using formats::writers::oktWord;

// Builds OKT files from chunk lists with the writer, loads them through LoadedModule and checks
// the Module the reader makes. load() serializes song afresh on each call, so a test sets
// song.chunks or loaded.settings first; the name "YES" it passes is what title() is expected to
// give. Results are read through order entries, cells addressed by order position, row and
// channel, and sample headers. Cases cover the channel count, note and effect translation, records
// paired with bodies, odd pattern bodies, the order limit and damaged chunks.
class ReadOkt : public ::testing::Test {
 protected:
  LoadedModule loaded;
  OktSong song;
  Module& load() { return loaded.load(formats::writers::writeOkt(song), "YES", ".OKT"); }
};

TEST_F(ReadOkt, ChannelsComeFromThePatternsNotFromCmod) {
  // CMOD asks for 8 channels but both bodies hold 4, and 4 is expected. PATT numbers patterns from
  // 0; the module numbers them from 1.
  song.chunks = {oktCmod(8), oktWord("SPEE", 3), oktWord("PLEN", 2), oktPatt({0, 1}),
                 oktPbod(64, 4, {{13, 0, 0, 0}}), oktPbod(32, 4, {})};
  Module& m = load();
  ASSERT_EQ(m.loadState, LoadState::loaded);
  EXPECT_EQ(m.formatId, FormatId::okt);
  EXPECT_EQ(m.title(), "YES");
  EXPECT_EQ(m.channelCount, 4);
  EXPECT_EQ(m.initialSpeed, 3);
  EXPECT_EQ(m.initialTempo, 125);
  EXPECT_EQ(m.songLength, 2);
  EXPECT_EQ(m.patternNumberAt(1), 1);
  EXPECT_EQ(m.patternNumberAt(2), 2);
  EXPECT_EQ(m.patternNumberAt(3), 1);  // every entry of the table is raised
  EXPECT_EQ(m.findPattern(1)->rowCount(), 64);
  EXPECT_EQ(m.findPattern(2)->rowCount(), 32);
  EXPECT_EQ(m.findPattern(1)->channelCount(), 0);
  // Note 13 with sample 0 becomes instrument 1 at period 428: sample numbers are raised by one
  // too.
  EXPECT_EQ(m.cellAt(1, 1, 1), (Cell{1, 428, 0, 0, 0}));
}

TEST_F(ReadOkt, NotesAndEffects) {
  // Two notes a row, so row r and channel c, both from 0, sit at 2 * r + c; index 41 is row 21,
  // channel 2 in cellAt's counting.
  std::vector<OktNote> notes(2 * 64);
  notes[0] = {1, 4, 31, 0x65};
  notes[1] = {36, 0, 10, 0x37};
  notes[2] = {37, 2, 28, 4};  // past the 36 notes: no note, no instrument
  // Note 0 drops the sample number as well. Effect 31 gave effect 11 in notes[0] but gives 13
  // here, so its parameter takes part in the choice.
  notes[3] = {0, 3, 31, 0x40};
  notes[2 * 20 + 1] = {0, 0, 25, 3};  // position jump on row 21 ends the pattern
  song.chunks = {oktWord("PLEN", 1), oktPatt({0}), oktPbod(64, 2, notes)};
  Module& m = load();
  ASSERT_EQ(m.loadState, LoadState::loaded);
  EXPECT_EQ(m.channelCount, 2);
  EXPECT_EQ(m.cellAt(1, 1, 1), (Cell{5, 856, 0, 11, 0x50}));
  EXPECT_EQ(m.cellAt(1, 1, 2), (Cell{1, 113, 0, 33, 0x37}));
  EXPECT_EQ(m.cellAt(1, 2, 1), (Cell{0, 0, 0, 16, 4}));
  EXPECT_EQ(m.cellAt(1, 2, 2), (Cell{0, 0, 0, 13, 0x40}));
  EXPECT_EQ(m.findPattern(1)->rowCount(), 21);
  EXPECT_EQ(m.cellAt(1, 21, 2), (Cell{0, 0, 0, 12, 4}));
}

TEST_F(ReadOkt, SamplesAndTheirBodies) {
  // Bodies go in order to the records with a nonzero length: "empty" gets none, so the 1000 bytes
  // reach "looped" and the 60 bytes the fourth record.
  song.chunks = {
      oktSamp({{"first", 4, 0, 0, 64}, {"empty", 0, 0, 0, 64}, {"looped", 1000, 100, 200, 90}, {"too long loop", 100, 40, 100, 10}}),
      oktSbod({1, 2, 3, 0xFF}),
      oktSbod(std::vector<std::uint8_t>(1000, 7)),
      oktSbod(std::vector<std::uint8_t>(60, 9)),  // shorter than its record says
      oktSbod({5, 5}),                              // no sample left: ignored
  };
  Module& m = load();
  ASSERT_EQ(m.loadState, LoadState::loaded);
  EXPECT_EQ(m.findSample(1)->name(), "first                 ");
  EXPECT_EQ(sampleBytes(m, 1), (std::vector<std::int8_t>{1, 2, 3, -1}));
  EXPECT_EQ(m.findSample(2)->header(), nullptr);
  const SampleHeader* looped = m.findSample(3)->header();
  ASSERT_NE(looped, nullptr);
  EXPECT_EQ(looped->length, 1000u);  // not halved
  // The record's loop start 100 and loop length 200 come back as 200 and 400: loop fields are
  // doubled, the length is not.
  EXPECT_EQ(looped->loopStart, 200u);
  EXPECT_EQ(looped->loopLength, 400u);
  EXPECT_EQ(looped->volume, 64);
  EXPECT_EQ(sampleBytes(m, 3)[999], 7);
  const SampleHeader* cut = m.findSample(4)->header();
  // Only 60 of the record's 100 bytes arrived; the doubled loop, 80 plus 200, now lies past the
  // end.
  EXPECT_EQ(cut->length, 60u);
  EXPECT_EQ(cut->loopStart, 0u);  // a loop past the end is dropped
  EXPECT_EQ(cut->loopLength, 0u);
}

TEST_F(ReadOkt, HalvingLeavesChunkSamplesAlone) {
  loaded.settings.halveLongSamples = true;
  song.chunks = {oktSamp({{"s", 4000, 0, 0, 64}}), oktSbod(std::vector<std::uint8_t>(4000, 1))};
  EXPECT_EQ(load().findSample(1)->header()->length, 4000u);
}

TEST_F(ReadOkt, UnusualPatternBodiesKeepTheNumbersOfTheOnesAfterThem) {
  std::vector<OktNote> one(300);
  one[299] = {1, 0, 0, 0};
  song.chunks = {
      oktPatt({0, 1, 2, 3, 4}),
      oktPbod(0, 4, {}),                                     // no rows: refused, no division by zero
      oktPbod(4, 9, {}),                                     // nine channels: refused
      oktPbod(300, 1, one),                                  // longer than the 255 rows a pattern plays
      oktPbod(16, 2, {{0, 0, 0, 0}, {13, 1, 0, 0}}),
      oktPbod(16, 0, {}),                                    // a body without channels
  };
  // Chunk 1 is the first PBOD; its first two bytes are the row count, set here to 0.
  song.chunks[1].body = {0, 0, 1, 2, 3, 4};
  song.chunks[5].body = {0, 16, 1, 2, 3, 4};  // 16 rows of less than one note
  Module& m = load();
  ASSERT_EQ(m.loadState, LoadState::loaded);
  // The nine-channel body is refused and no other body holds more than 2 channels.
  EXPECT_EQ(m.channelCount, 2);
  ASSERT_EQ(m.patternCount(), 6u);
  EXPECT_EQ(m.findPattern(1)->rowCount(), 0);  // made by the lists, never filled
  EXPECT_EQ(m.findPattern(2)->rowCount(), 0);
  EXPECT_EQ(m.findPattern(3)->rowCount(), 255);
  EXPECT_EQ(m.findPattern(4)->rowCount(), 16);
  EXPECT_EQ(m.cellAt(4, 1, 2), (Cell{2, 428, 0, 0, 0}));
  EXPECT_EQ(m.findPattern(5)->rowCount(), 16);
  EXPECT_EQ(m.findPattern(5)->trackNumber(1), 0);
}

TEST_F(ReadOkt, APatternOfMoreThan255RowsPlays255) {
  std::vector<OktNote> notes(400 * 2);
  for (int r = 0; r < 400; ++r) notes[static_cast<std::size_t>(2 * r + 1)] = {13, 0, 0, 0};
  song.chunks = {oktSamp({{"s", 2000, 0, 0, 64}}), oktWord("SPEE", 1), oktWord("PLEN", 1), oktPatt({0}),
                 oktPbod(400, 2, notes), oktSbod(std::vector<std::uint8_t>(2000, 50))};
  Module& m = load();
  ASSERT_EQ(m.loadState, LoadState::loaded);
  EXPECT_EQ(m.findPattern(1)->rowCount(), 255);
  const PlayResult played = playSong(m, 2000);
  EXPECT_TRUE(played.ended);
  // Playback stops after the 255 kept rows, and only bit 1, channel 2, sounded.
  EXPECT_EQ(played.rowsFetched, 255u);
  EXPECT_EQ(played.soundingChannels, 0b10);
}

TEST_F(ReadOkt, SongLengthLimitedToTheOrderTable) {
  // 300 entries of pattern 2 are asked for; 256 are kept, the last naming pattern 3 after the
  // raise by one.
  song.chunks = {oktWord("PLEN", 300), oktPatt(std::vector<std::uint8_t>(300, 2))};
  Module& m = load();
  EXPECT_EQ(m.songLength, 256);
  EXPECT_EQ(m.patternNumberAt(256), 3);
}

TEST_F(ReadOkt, OddChunksAreSkippedAndATruncatedOneEndsTheWalk) {
  // The walk goes on past a 33-byte SAMP, a three-byte SPEE and the unknown XXXX, since the later
  // speed 4 and the one-channel PBOD still take effect.
  song.chunks = {oktSamp({{"s", 10, 0, 0, 64}}), {"SAMP", std::vector<std::uint8_t>(33)}, {"SPEE", {0, 5, 0}},
                 {"XXXX", std::vector<std::uint8_t>(20)}, oktWord("SPEE", 4), oktPbod(8, 1, {{1, 0, 0, 0}})};
  std::vector<std::uint8_t> bytes = formats::writers::writeOkt(song);
  // A final chunk that says it is longer than the file.
  const std::size_t end = bytes.size();
  bytes.insert(bytes.end(), {'S', 'B', 'O', 'D', 0, 1, 0, 0});
  // Only 100 body bytes follow the 8-byte header, far fewer than its length field claims.
  bytes.resize(end + 8 + 100);
  Module& m = loaded.load(bytes, "ODD", ".OKT");
  ASSERT_EQ(m.loadState, LoadState::loaded);
  EXPECT_EQ(m.initialSpeed, 4);
  EXPECT_EQ(m.channelCount, 1);
  EXPECT_EQ(m.findSample(1)->header(), nullptr);  // its body never came
}

}  // namespace
}  // namespace brellix::testing
