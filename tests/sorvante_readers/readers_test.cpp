// Readers of the formats besides MOD, on fixtures built in code: every AMF version (and both
// layouts of version 10), "PS16" event lists and delta samples, the 669 loop end, FAR 16-bit
// samples, the MMD0 instrument bits and blocks of different widths, "NO" notes and rates, and
// S3M channel settings, slide memory and packed samples. The built AMF and "PS16" files are
// also compared with checked-in dumps.
#include <gtest/gtest.h>

#include "../support/golden_file.h"
#include "formats/writers/amf_writer.h"
#include "formats/writers/composer669_writer.h"
#include "formats/writers/far_writer.h"
#include "formats/writers/med_writer.h"
#include "formats/writers/no_writer.h"
#include "formats/writers/ps16_writer.h"
#include "formats/writers/s3m_writer.h"
#include "kit_loader.h"
#include "sorvante/readers/load_codes.h"
#include "sorvante/readers/record_dump.h"

namespace sorvante::testing {
namespace {

namespace code = soundkit::code;
using formats::writers::AmfFile;
using soundkit::TrackEvent;

class Readers : public KitLoaderTest {};

// ---- AMF

AmfFile amfSong(std::uint8_t version) {
  AmfFile f;
  f.version = version;
  f.name = "amf v" + std::to_string(version);
  f.channels = 4;
  f.channelBytes = {0xC1, 0x3F, 0x00, 0x20};  // panning -63, 63, 0, 32 where the version stores it
  f.tempo = 140;
  f.speed = 3;
  f.positions = {{64, {1, 2, 0, 3}}, {32, {3, 3, 1, 0}}};
  // Two instruments share sample 1; the third has sample 2.
  f.instruments = {{1, "lead", "LEAD.SMP", 1, 300, 8363, 50, 100, 200},
                   {1, "lead again", "", 1, 300, 9000, 64, 0, 0},
                   {1, "bass", "BASS.SMP", 2, 120, 8363, 40, 0, 0}};
  f.trackMap = {1, 2, 1};  // track 3 plays stored track 1 again
  f.storedTracks = {{{0, 0x80, 0}, {0, 60, 0xFF}, {4, code::kSetSpeed, 5}}, {{16, 72, 32}, {63, code::kPatternBreak, 0}}};
  std::vector<std::uint8_t> a(300), b(120);
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<std::uint8_t>(i * 7);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(200 - i);
  f.samples = {a, b};
  return f;
}

struct AmfCase {
  const char* label;
  std::uint8_t version;
  bool wideHeader, oldRecords;
  std::uint8_t channels;
  std::array<std::int8_t, 4> panning;
  std::uint8_t tempo, speed;
};

class AmfVersions : public Readers, public ::testing::WithParamInterface<AmfCase> {};

TEST_P(AmfVersions, LoadTheRecordAsWritten) {
  const AmfCase& c = GetParam();
  AmfFile f = amfSong(c.version);
  f.wideHeader = c.wideHeader;
  f.oldRecords = c.oldRecords;
  load(f.build(), "SONG.AMF");
  ASSERT_EQ(outcome.result, load::kLoaded);
  const soundkit::ModuleRecord& m = *outcome.module;
  EXPECT_EQ(m.formatCode, format::kAmf);
  EXPECT_EQ(m.channelCount, c.channels);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(m.panning[i], c.panning[i]) << i;
  EXPECT_EQ(m.tempo, c.tempo);
  EXPECT_EQ(m.speed, c.speed);
  ASSERT_EQ(m.positionCount, 2);
  ASSERT_EQ(m.instrumentCount, 3);
  // Positions resolve through the track map; stored track 1 serves tracks 1 and 3.
  EXPECT_EQ(eventsOf(m.positions[0].tracks[0].track), (std::vector<TrackEvent>{{0, 0x80, 0}, {0, 60, 0xFF}, {4, code::kSetSpeed, 5}}));
  EXPECT_EQ(m.positions[0].tracks[0].track, m.positions[0].tracks[3].track);
  EXPECT_EQ(m.positions[0].tracks[2].track, nullptr);
  EXPECT_EQ(eventsOf(m.positions[0].tracks[1].track), (std::vector<TrackEvent>{{16, 72, 32}, {63, code::kPatternBreak, 0}}));
  EXPECT_EQ(m.positions[1].tracks[2].track, m.positions[0].tracks[0].track);
  // Instruments naming the same sample share its block; the data is kept unsigned as stored.
  EXPECT_EQ(m.instruments[0].sample, m.instruments[1].sample);
  EXPECT_EQ(m.instruments[0].length, 300u);
  EXPECT_EQ(m.instruments[0].loopStart, 100u);
  EXPECT_EQ(m.instruments[0].loopEnd, c.oldRecords ? 300u : 200u);  // the older record loops to the end
  EXPECT_EQ(m.instruments[1].rateHz, 9000);
  EXPECT_EQ(m.instruments[0].sample[10], 70);
  EXPECT_EQ(m.instruments[2].length, 120u);
  EXPECT_EQ(m.instruments[2].sample[0], 200);
  EXPECT_STREQ(m.instruments[2].name, "bass");
  testing_support::expectMatchesGolden(dumpRecord(outcome.module, outcome.result, EventDetail::events),
                                       std::string(GOLDEN_DIR) + "/built_amf_" + c.label + ".txt");
}

constexpr std::array<std::int8_t, 4> kPan4{-63, 63, 63, -63};
constexpr std::array<std::int8_t, 4> kFilePanning{-63, 63, 0, 32};

INSTANTIATE_TEST_SUITE_P(Versions, AmfVersions,
                         ::testing::Values(AmfCase{"v1", 1, false, false, 4, kPan4, 125, 6},
                                           AmfCase{"v8", 8, false, false, 4, kPan4, 125, 6},
                                           // 9: the 16 bytes are a channel order; panning stays pan-16
                                           AmfCase{"v9", 9, false, false, 4, kPan4, 125, 6},
                                           AmfCase{"v10", 10, false, false, 4, kPan4, 125, 6},
                                           AmfCase{"v10_wide_old_records", 10, true, true, 4, kPan4, 125, 6},
                                           AmfCase{"v10_wide", 10, true, false, 4, kPan4, 125, 6},
                                           AmfCase{"v11", 11, false, false, 4, kFilePanning, 125, 6},
                                           AmfCase{"v14", 14, false, false, 4, kFilePanning, 140, 3}),
                         [](const ::testing::TestParamInfo<AmfCase>& info) { return std::string(info.param.label); });

TEST_F(Readers, AmfRefusesOtherVersionsAndSignatures) {
  AmfFile f = amfSong(14);
  std::vector<std::uint8_t> bytes = f.build();
  bytes[3] = 12;  // not a version recognition takes for AMF: the file is tried as a MOD, and fails
  EXPECT_LT(load(bytes, "SONG.AMF").result, 0);
  bytes = amfSong(8).build();
  bytes[0] = 'X';
  EXPECT_EQ(load(bytes, "SONG.AMF").result, load::kUnsupported);
  f.channels = 20;
  EXPECT_EQ(load(f.build(), "SONG.AMF").result, load::kUnsupported);
  bytes = amfSong(11).build();
  bytes.resize(bytes.size() - 50);  // inside the sample data
  EXPECT_EQ(load(bytes, "SONG.AMF").result, load::kFileFailed);
  EXPECT_EQ(heapUsed(), 0u);
}

TEST_F(Readers, AmfVersion9ChannelsKeepTheirOrder) {
  AmfFile f = amfSong(9);
  f.channels = 6;
  f.channelBytes = {0, 1, 3, 2, 5, 4};
  f.positions = {{64, {1, 2, 3, 0, 0, 2}}};
  load(f.build(), "SONG.AMF");
  ASSERT_EQ(outcome.result, load::kLoaded);
  EXPECT_EQ(outcome.module->channelCount, 6);
  EXPECT_EQ(outcome.module->positions[0].tracks[1].track, outcome.module->positions[0].tracks[5].track);
  EXPECT_EQ(outcome.module->panning[4], -63);
  EXPECT_EQ(outcome.module->panning[5], 63);
}

// ---- "PS16"

formats::writers::Ps16File ps16Song() {
  using formats::writers::Ps16Event;
  formats::writers::Ps16File f;
  f.title = "ps16 fixture";
  f.songLength = 2;
  f.orders = {0, 1};
  formats::writers::Ps16Sample s;
  s.volume = 48;
  s.length = 3;
  s.data = {10, 246, 0};  // deltas of 10, 0, 0
  f.samples.push_back(s);
  formats::writers::Ps16Pattern p0;
  p0.channelLists = {formats::writers::ps16ChannelList({Ps16Event{5, 13, 1, 0xF, 3}, Ps16Event{-1, 0, 0, 0xA, 0x20}}),
                     formats::writers::ps16ChannelList({Ps16Event{0, 0, 0, 0xC, 80}})};
  formats::writers::Ps16Pattern p1;
  p1.rows = 32;
  p1.channelLists = {formats::writers::ps16ChannelList({}), formats::writers::ps16ChannelList({Ps16Event{2, 24, 18, 0, 0}})};
  f.patterns = {p0, p1};
  return f;
}

TEST_F(Readers, Ps16ListsAndDeltaSamples) {
  load(ps16Song().build(), "SONG.PSM");
  ASSERT_EQ(outcome.result, load::kLoaded);
  const soundkit::ModuleRecord& m = *outcome.module;
  EXPECT_EQ(m.formatCode, format::kPs16);
  EXPECT_EQ(m.channelCount, 16);
  // Row 5, then the short event on row 6; note 13 + 35, and set speed 3.
  EXPECT_EQ(eventsOf(m.positions[0].tracks[0].track),
            (std::vector<TrackEvent>{{5, 0x80, 0}, {5, 48, 48}, {5, code::kSetSpeed, 3}, {6, code::kVolumeSlide, 2}}));
  EXPECT_EQ(eventsOf(m.positions[0].tracks[1].track), (std::vector<TrackEvent>{{0, code::kSetVolume, 64}}));
  // Instrument 18 (bit 4 from the note byte's bit 6): set-instrument 17, note 24 + 35.
  EXPECT_EQ(eventsOf(m.positions[1].tracks[1].track), (std::vector<TrackEvent>{{2, 0x80, 17}, {2, 59, 0}}));
  EXPECT_EQ(m.positions[1].rowCount, 32);
  EXPECT_STREQ(m.instruments[0].name, "SAMPLE A");
  EXPECT_STREQ(m.instruments[30].name, "SAMPLE _");
  ASSERT_EQ(m.instruments[0].length, 3u);
  EXPECT_EQ(m.instruments[0].sample[0], 138);
  EXPECT_EQ(m.instruments[0].sample[1], 128);
  EXPECT_EQ(m.instruments[0].sample[2], 128);
  testing_support::expectMatchesGolden(dumpRecord(outcome.module, outcome.result, EventDetail::events),
                                       std::string(GOLDEN_DIR) + "/built_ps16.txt");
}

TEST_F(Readers, Ps16SkipsAnUnusedPatternAndReadsTheNextFromItsStart) {
  formats::writers::Ps16File f = ps16Song();
  f.songLength = 1;
  f.orders = {1, 0};  // pattern 0 is named past the song length only
  load(f.build(), "SONG.PSM", true);
  ASSERT_EQ(outcome.result, load::kLoaded);
  EXPECT_EQ(outcome.module->trackTable[1], nullptr);
  EXPECT_EQ(eventsOf(outcome.module->positions[0].tracks[1].track), (std::vector<TrackEvent>{{2, 0x80, 17}, {2, 59, 0}}));
}

// ---- 669

TEST_F(Readers, The669LoopFieldIsTheLoopEnd) {
  formats::writers::Song669 song;
  song.orders = {0};
  song.samples = {{"loop", std::vector<std::uint8_t>(3000, 0x80), std::nullopt, 1000, 2000},
                  {"plain", std::vector<std::uint8_t>(500, 0x80), std::nullopt, 0, 0xFFFFF}};
  song.patterns.resize(1);
  song.patterns[0].at(0, 0) = formats::writers::note669(24, 1, 15);
  load(formats::writers::write669(song), "SONG.669");
  ASSERT_EQ(outcome.result, load::kLoaded);
  const soundkit::ModuleRecord& m = *outcome.module;
  EXPECT_EQ(m.instruments[0].loopStart, 1000u);
  EXPECT_EQ(m.instruments[0].loopEnd, 2000u);
  EXPECT_EQ(m.instruments[1].loopEnd, 0u);
  EXPECT_EQ(m.tempo, 80);
  EXPECT_EQ(eventsOf(m.positions[0].tracks[0].track), (std::vector<TrackEvent>{{0, 0x80, 0}, {0, 60, 64}}));
}

// ---- FAR

TEST_F(Readers, Far16BitSamplesKeepTheirHighBytes) {
  formats::writers::FarFile f;
  f.orders = {0};
  f.patterns[0].rows.resize(1);
  // 300 frames whose high bytes count up, looped from frame 50 (byte 100) to the end.
  formats::writers::FarSample wide{.name = "wide", .repeatStart = 100, .repeatEnd = 600, .type = 1, .loopMode = 8};
  for (unsigned i = 0; i < 300; ++i) wide.data.insert(wide.data.end(), {0xAA, static_cast<std::uint8_t>(i)});
  f.samples[0] = wide;
  f.samples[1] = formats::writers::FarSample{.name = "narrow", .data = {0x01, 0x02}};
  load(f.build(), "SONG.FAR");
  ASSERT_EQ(outcome.result, load::kLoaded);
  const soundkit::InstrumentRecord& in = outcome.module->instruments[0];
  ASSERT_EQ(in.length, 300u);
  EXPECT_EQ(in.loopStart, 50u);
  EXPECT_EQ(in.loopEnd, 300u);
  for (unsigned i = 0; i < 300; ++i) ASSERT_EQ(in.sample[i], static_cast<std::uint8_t>(i ^ 0x80)) << i;
  // The 8-bit sample after it is read from its own place.
  const soundkit::InstrumentRecord& next = outcome.module->instruments[1];
  ASSERT_EQ(next.length, 2u);
  EXPECT_EQ(next.sample[0], 0x81);
  EXPECT_EQ(next.sample[1], 0x82);
}

// ---- MED

std::vector<std::uint8_t> mmd0Block(unsigned tracks, unsigned track, std::array<std::uint8_t, 3> cell) {
  std::vector<std::uint8_t> cells(3 * tracks * 64, 0);
  std::copy(cell.begin(), cell.end(), cells.begin() + 3 * track);
  return cells;
}

TEST_F(Readers, MedInstrumentBitsAndBlocksOfDifferentWidths) {
  formats::writers::MedFile f;
  f.playSequence = {0, 1};
  for (int i = 0; i < 34; ++i) f.samples.push_back({true, 0, 0, static_cast<std::uint8_t>(i + 1), 0, 0, std::vector<std::uint8_t>(16, 1), -1, "s"});
  // Instrument 17 (bit 4 of its number in bit 7 of the first byte), and 33 (bit 5 in bit 6).
  f.blocks = {{4, 64, mmd0Block(4, 1, formats::writers::mmd0Cell(1, 17, 0, 0))},
              {8, 16, mmd0Block(8, 7, formats::writers::mmd0Cell(2, 33, 0, 0))}};
  load(f.build(), "SONG.MED");
  ASSERT_EQ(outcome.result, load::kLoaded);
  const soundkit::ModuleRecord& m = *outcome.module;
  EXPECT_EQ(m.channelCount, 8);
  EXPECT_EQ(eventsOf(m.positions[0].tracks[1].track), (std::vector<TrackEvent>{{0, 0x80, 16}, {0, 48, 17}}));
  EXPECT_EQ(m.positions[0].tracks[5].track, nullptr);  // the 4-track block fills 4 of its 8 numbers
  EXPECT_EQ(eventsOf(m.positions[1].tracks[7].track),
            (std::vector<TrackEvent>{{0, 0x80, 32}, {0, 49, 33}, {15, code::kPatternBreak, 0}}));
  // The sample data follows its 6-byte header.
  EXPECT_EQ(m.instruments[16].length, 16u);
  EXPECT_EQ(m.instruments[16].sample[0], 0x81);

  f.blocks[1].tracks = 17;
  f.blocks[1].cells = mmd0Block(17, 0, formats::writers::mmd0Cell(2, 1, 0, 0));
  EXPECT_EQ(load(f.build(), "SONG.MED").result, load::kUnsupported);
  EXPECT_EQ(heapUsed(), 0u);
}

// ---- "NO"

TEST_F(Readers, NoNotesStartAtTheLowestCAndSamplesKeepTheirRate) {
  formats::writers::NoFile f;
  f.orders = {0};
  f.samples = {{.name = "rated", .rateHz = 16000, .length = 4, .data = {0x80, 0x90, 0x80, 0x70}},
               {.name = "unrated", .rateHz = 0, .length = 4, .data = {0x80, 0x90, 0x80, 0x70}}};
  formats::writers::NoPattern pattern;
  pattern.rows = {{{25, 0x00, 0xFF, 0xFF}}, {{0x40 | 1, 0x00, 0xFF, 0xFF}}};  // note 25, instrument 1; note 1, instrument 2
  f.patterns = {pattern};
  load(f.build(), "SONG.LIQ");
  ASSERT_EQ(outcome.result, load::kLoaded);
  const soundkit::ModuleRecord& m = *outcome.module;
  // Note 25 is middle C, where a sample plays at its own rate; note 1 is two octaves lower.
  EXPECT_EQ(eventsOf(m.positions[0].tracks[0].track), (std::vector<TrackEvent>{{0, 0x80, 0}, {0, 60, 64}, {1, 0x80, 1}, {1, 36, 64}}));
  EXPECT_EQ(m.instruments[0].rateHz, 16000);
  EXPECT_EQ(m.instruments[1].rateHz, 8368);  // a record without a rate
}

// ---- S3M

TEST_F(Readers, S3mChannelsSlideMemoryAndPackedSamples) {
  formats::writers::S3mSong song;
  song.orders = {0, 0xFF};
  formats::writers::S3mInstrument packed;
  packed.name = "packed";
  packed.pack = 4;
  packed.length = 4;
  // Steps 0, 5, -3 in the table; samples take steps 1, 1, 2, 0: 5, 10, 7, 7.
  packed.data = {0, 5, 253, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x11, 0x02};
  song.instruments = {packed};
  formats::writers::S3mPattern pattern;
  pattern.rows[0] = {{0, std::pair<std::uint8_t, std::uint8_t>{0x40, 1}, std::nullopt, std::pair<std::uint8_t, std::uint8_t>{4, 0}}};
  pattern.rows[1] = {{1, std::nullopt, std::uint8_t{30}, std::nullopt}};
  song.patterns = {pattern};
  std::vector<std::uint8_t> bytes = formats::writers::writeS3m(song);
  // Channel settings 0, 8, 9, 1 and the rest off.
  const std::array<std::uint8_t, 4> settings = {0, 8, 9, 1};
  for (int i = 0; i < 32; ++i) bytes[0x40 + i] = i < 4 ? settings[i] : 255;
  load(bytes, "SONG.S3M");
  ASSERT_EQ(outcome.result, load::kLoaded);
  const soundkit::ModuleRecord& m = *outcome.module;
  // Two channels appear in the pattern data, so the four switched on shrink to two.
  EXPECT_EQ(m.channelCount, 2);
  EXPECT_EQ(m.panning[0], -63);
  EXPECT_EQ(m.panning[1], 63);
  EXPECT_EQ(m.panning[2], 63);
  EXPECT_EQ(m.panning[3], -63);
  // D00 as the first slide repeats the memory 0xFF: a fine slide down by 15.
  EXPECT_EQ(eventsOf(m.positions[0].tracks[0].track),
            (std::vector<TrackEvent>{{0, 0x80, 0}, {0, 60, 64}, {0, code::kFineVolumeSlide, static_cast<std::uint8_t>(-15)}}));
  EXPECT_EQ(eventsOf(m.positions[0].tracks[1].track), (std::vector<TrackEvent>{{1, code::kSetVolume, 30}}));
  ASSERT_EQ(m.instruments[0].length, 4u);
  const std::array<std::uint8_t, 4> expected = {0x85, 0x8A, 0x87, 0x87};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(m.instruments[0].sample[i], expected[i]) << i;
}

}  // namespace
}  // namespace sorvante::testing
