// The loading framework every reader shares: recognition, sample loading (cut, short loops,
// signed data), sharing under -s, the load results of damaged files and releasing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "formats/writers/mod_writer.h"
#include "kit_loader.h"
#include "sorvante/readers/load_codes.h"
#include "sorvante/readers/recognition.h"

namespace sorvante::testing {
namespace {

using formats::writers::ModNote;
using formats::writers::ModWriter;
using formats::writers::rampData;

// Copies text over bytes at offset at, first growing the vector with zero bytes when it ends
// before at + text.size().
std::vector<std::uint8_t> withBytes(std::vector<std::uint8_t> bytes, std::size_t at, std::string_view text) {
  if (bytes.size() < at + text.size()) bytes.resize(at + text.size());
  std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  return bytes;
}

// at and text place a signature in the head, fileName is passed for the extension checks, and code
// is the format recogniseFormat must return.
struct RecognitionCase {
  std::size_t at;
  std::string_view text;
  std::string_view fileName;
  std::uint8_t code;
};

class Recognition : public ::testing::TestWithParam<RecognitionCase> {};

// The head is all spaces apart from the placed text, so only that text can match; 100000 is given
// as the file size.
TEST_P(Recognition, FirstMatchingTestDecides) {
  const RecognitionCase& c = GetParam();
  std::vector<std::uint8_t> head = withBytes(std::vector<std::uint8_t>(kRecognitionBytes, 0x20), c.at, c.text);
  EXPECT_EQ(recogniseFormat(head, c.fileName, 100000), c.code);
}

// The numbered codes are 20 plus the channel count: 12CH gives 32, 17CH gives 37, and CD81 and
// OCTA give 28, while a letter in the digit places gives 20. A .WOW extension in any case turns a
// 4-channel signature into kModWow, and FLT7 falls back to kMod15.
INSTANTIATE_TEST_SUITE_P(
    Table, Recognition,
    ::testing::Values(RecognitionCase{1080, "M.K.", "C:\\SONGS\\A.MOD", format::kMod31}, RecognitionCase{1080, "M.K.", "a.wOw", format::kModWow},
                      RecognitionCase{1080, "FLT8", "A.WOW", format::kModWow}, RecognitionCase{1080, "M&K!", "A.MOD", format::kMod31},
                      RecognitionCase{1080, "M!K!", "A", format::kMod31}, RecognitionCase{1080, "EXO4", "A", format::kMod31},
                      RecognitionCase{1080, "EXO8", "A", format::kModFlt8}, RecognitionCase{1080, "CD81", "A", 28},
                      RecognitionCase{1080, "OCTA", "A", 28}, RecognitionCase{1080, "12CH", "A", 32}, RecognitionCase{1080, "17CH", "A", 37},
                      RecognitionCase{1080, "xCHN", "A", 20}, RecognitionCase{1080, "1xCH", "A", 20}, RecognitionCase{1080, "FLT7", "A", format::kMod15},
                      RecognitionCase{3, "\x01", "A.MOD", format::kAmf}, RecognitionCase{3, "\x0E", "A", format::kAmf},
                      RecognitionCase{44, "SCRM", "A", format::kS3m}, RecognitionCase{0, "MAS_UTrack_V", "A", format::kUlt},
                      RecognitionCase{0, "MMD0", "A", format::kMmd0}, RecognitionCase{0, "MMD1", "A", format::kMmd1},
                      RecognitionCase{0, std::string_view("NO\0\0\x14", 5), "A", format::kNo}, RecognitionCase{0, "FAR\xFE", "A", format::kFar},
                      RecognitionCase{0, "OKTASONG", "A", format::kOkt}, RecognitionCase{0, "MTM", "A", format::kMtm},
                      RecognitionCase{0, "PS16\xFE", "A", format::kPs16}, RecognitionCase{0, "if", "A", format::k669},
                      RecognitionCase{0, "JN", "A", format::k669}, RecognitionCase{28, "\x1A\x02", "A", format::kStm},
                      // the extension of the last name component only
                      RecognitionCase{1080, "M.K.", "C:\\X.WOW\\A.MOD", format::kMod31}));

// Code 32 gives 12 channels, and the name keeps the first 20 characters of the head. Panning is
// -63 on channels 0 and 11, 63 on channel 10, and 0 past the channel count. For OKT the name comes
// from the file name without folder or extension, with 8 channels.
TEST(RecognitionPresets, NamesChannelsAndPanning) {
  soundkit::ModuleRecord m{};
  std::vector<std::uint8_t> head = withBytes(std::vector<std::uint8_t>(kRecognitionBytes, 0), 0, "A twenty-one char song");
  presetHeader(m, 32, head, "X");
  EXPECT_STREQ(m.name, "A twenty-one char so");
  EXPECT_EQ(m.channelCount, 12);
  EXPECT_EQ(m.panning[0], -63);
  EXPECT_EQ(m.panning[11], -63);
  EXPECT_EQ(m.panning[10], 63);
  EXPECT_EQ(m.panning[12], 0);
  presetHeader(m, format::kOkt, head, "C:\\MUSIC\\SPACE.OKT");
  EXPECT_STREQ(m.name, "SPACE");
  EXPECT_EQ(m.channelCount, 8);
}

class Loading : public KitLoaderTest {};

// A text file, a recognised 17-channel MOD with no reader, a missing file and a two-byte file all
// load no module and leave the kit heap empty; only the last two give kFileFailed.
TEST_F(Loading, FilesWithoutAReaderOrMissingOnes) {
  std::vector<std::uint8_t> text = withBytes(std::vector<std::uint8_t>(200, 'x'), 3, "\x01");
  EXPECT_EQ(load(text, "NOTES.TXT").result, load::kUnsupported);
  EXPECT_EQ(outcome.module, nullptr);
  ModWriter seventeen;
  seventeen.signature = "17CH";
  EXPECT_EQ(load(seventeen.bytes()).result, load::kUnsupported);
  EXPECT_EQ(loadFile("MISSING.MOD").result, load::kFileFailed);
  EXPECT_EQ(load({'M', 'K'}).result, load::kFileFailed);
  EXPECT_EQ(heapUsed(), 0u);
}

// 32767 words are 65534 bytes, cut to kMaxSampleBytes. The second sample must still come from its
// own place after all 65534 bytes, which the comparison with the writer's ramp data checks.
TEST_F(Loading, LongSamplesAreCutAndTheNextIsReadFromItsPlace) {
  ModWriter w;
  w.samples[0] = {"long", 32767, 0, 64, 0, 0, {}};
  w.samples[1] = {"next", 50, 0, 64, 0, 0, {}};
  ASSERT_EQ(load(w.bytes()).result, 0);
  const soundkit::InstrumentRecord* r = outcome.module->instruments;
  EXPECT_EQ(r[0].length, soundkit::kMaxSampleBytes);
  ASSERT_EQ(r[1].length, 100u);
  std::vector<std::uint8_t> expected = rampData(100, 1);
  for (auto& b : expected) b ^= 0x80;  // signed to unsigned
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), r[1].sample));
  EXPECT_EQ(outcome.module->fileSize, w.bytes().size());
}

// Sizes are in words: 2500 becomes 5000 bytes, loop start 500 becomes 1000, and loop length 50
// becomes 100. The loop is written twice, so it ends at 1000 + 2 × 100 = 1200, and the sample is
// cut there.
TEST_F(Loading, ShortLoopsAreRepeated) {
  ModWriter w;
  w.samples[0] = {"loop", 2500, 0, 64, 500, 50, {}};  // 100-byte loop at 1000 in 5000 bytes
  ASSERT_EQ(load(w.bytes()).result, 0);
  const soundkit::InstrumentRecord& r = outcome.module->instruments[0];
  EXPECT_EQ(r.loopStart, 1000u);
  EXPECT_EQ(r.loopEnd, 1200u);
  EXPECT_EQ(r.length, 1200u);
  EXPECT_EQ(std::memcmp(r.sample + 1100, r.sample + 1000, 100), 0);
  EXPECT_NE(std::memcmp(r.sample + 900, r.sample + 1000, 100), 0);
}

// Both samples hold the same 200 bytes and both patterns the same notes. With the skip flag, the
// two positions share tracks and the instruments share one sample, so two tracks of 3 × 3 + 3
// bytes plus 200 sample bytes, 224 in all, leave the size.
TEST_F(Loading, SkipFlagSharesEqualTracksAndSamples) {
  ModWriter w;
  w.samples[0] = {"a", 100, 0, 64, 0, 0, rampData(200, 9)};
  w.samples[1] = {"b", 100, 0, 64, 0, 0, rampData(200, 9)};
  w.songLength = 2;
  w.orders[1] = 1;
  for (int p = 0; p < 2; ++p) {
    w.note(p, 0, 1, ModNote{428, 1, 0, 0});
    w.note(p, 1, 2, ModNote{428, 2, 0, 0});
  }
  ASSERT_EQ(load(w.bytes()).result, 0);
  const std::uint32_t unsharedSize = outcome.module->size;
  EXPECT_NE(outcome.module->positions[0].tracks[0].track, outcome.module->positions[1].tracks[0].track);
  EXPECT_NE(outcome.module->instruments[0].sample, outcome.module->instruments[1].sample);

  ASSERT_EQ(load(w.bytes(), "SONG.MOD", true).result, 0);
  const soundkit::ModuleRecord& m = *outcome.module;
  EXPECT_EQ(m.positions[0].tracks[0].track, m.positions[1].tracks[0].track);
  EXPECT_EQ(m.positions[0].tracks[1].track, m.positions[1].tracks[1].track);
  EXPECT_EQ(m.instruments[0].sample, m.instruments[1].sample);
  EXPECT_EQ(m.size, unsharedSize - 2 * (3 * 3 + 3) - 200);
  // Released here and set to null so the fixture's destructor does not release it again; after
  // that the heap must be empty.
  releaseModule(kit, outcome.module);
  outcome.module = nullptr;
  EXPECT_EQ(heapUsed(), 0u);
}

// The two samples are 200 bytes each, so cutting 150 leaves the first whole and 50 bytes of the
// second, with kSamplesCut. At 1084 + 500 the file ends inside the pattern data, which fails the
// load and frees everything.
TEST_F(Loading, DamagedFiles) {
  ModWriter w;
  w.samples[0] = {"a", 100, 0, 64, 0, 0, {}};
  w.samples[1] = {"b", 100, 0, 64, 0, 0, {}};
  std::vector<std::uint8_t> bytes = w.bytes();
  // Cut inside the sample data: loaded, with what was there.
  bytes.resize(bytes.size() - 150);
  ASSERT_EQ(load(bytes).result, load::kSamplesCut);
  ASSERT_NE(outcome.module, nullptr);
  EXPECT_EQ(outcome.module->instruments[0].length, 200u);
  EXPECT_EQ(outcome.module->instruments[1].length, 50u);
  // Cut inside the patterns: nothing is kept.
  bytes.resize(1084 + 500);
  EXPECT_EQ(load(bytes).result, load::kFileFailed);
  EXPECT_EQ(outcome.module, nullptr);
  EXPECT_EQ(heapUsed(), 0u);
}

// An M.K. file whose size only fits 8-channel rows loads as kModWow with 8 channels; the same
// writer with 4 channels stays kMod31.
TEST_F(Loading, EightChannelMkFilesAreToldBySize) {
  ModWriter w;
  w.channels = 8;  // written with 8-channel rows under "M.K."
  w.samples[0] = {"a", 100, 0, 64, 0, 0, {}};
  ASSERT_EQ(load(w.bytes()).result, 0);
  EXPECT_EQ(outcome.module->formatCode, format::kModWow);
  EXPECT_EQ(outcome.module->channelCount, 8);
  w.channels = 4;
  ASSERT_EQ(load(w.bytes()).result, 0);
  EXPECT_EQ(outcome.module->formatCode, format::kMod31);
}

}  // namespace
}  // namespace sorvante::testing
