// The MOD reader on fixtures built in code: variants, plausibility, patterns, samples,
// channel doubling and the failure codes.
#include <gtest/gtest.h>

#include "formats/mod_layout.h"
#include "loaded_module.h"
#include "formats/writers/mod_writer.h"

namespace brellix::testing {
namespace {

using namespace formats::writers;

// Fixture for the MOD tests: each test sets fields on writer, and load() turns them into bytes and
// reads those through loaded under the name "TUNE". SetUp turns halveLongSamples off so that
// sample lengths come back exactly as written, unless a test turns it on again.
class ModReader : public ::testing::Test {
 protected:
  LoadedModule loaded;
  ModWriter writer;
  // Returns the Module held by loaded, so a test can check both the result and any settings the
  // load changed.
  Module& load(const std::string& extension = ".MOD") { return loaded.load(writer.bytes(), "TUNE", extension); }
  void SetUp() override { loaded.settings.halveLongSamples = false; }
};

// One variant: the signature and extension are the input, channels is both written and expected
// back, and formatId is the expected result.
struct VariantCase {
  std::string signature;
  std::string extension;
  int channels;
  FormatId formatId;
};

// Makes gtest name a failing case by its signature and extension rather than printing the struct's
// bytes.
void PrintTo(const VariantCase& c, std::ostream* os) { *os << '"' << c.signature << "\" in " << c.extension; }

class ModVariants : public ModReader, public ::testing::WithParamInterface<VariantCase> {};

// The note goes into the last channel of row 0 of pattern 0. cellAt takes a one-based order
// position, row and channel, so cellAt(1, 1, channels) reads it back only if every row was split
// at the right width.
TEST_P(ModVariants, SignatureAndExtensionChooseChannelsAndFormat) {
  writer.signature = GetParam().signature;
  writer.channels = GetParam().channels;
  writer.note(0, 0, GetParam().channels, ModNote{428, 1, 0, 0});
  writer.samples[0] = ModSampleRecord{"s", 1000, 0, 64, 0, 0, {}};  // a 15-sample file must reach 2048 bytes
  Module& m = load(GetParam().extension);
  ASSERT_EQ(m.loadState, LoadState::loaded);
  EXPECT_EQ(m.formatId, GetParam().formatId);
  EXPECT_EQ(m.channelCount, GetParam().channels);
  // findPattern numbers patterns from 1, so 1 is the file's pattern 0.
  EXPECT_EQ(m.findPattern(1)->channelCount(), GetParam().channels);
  // The last channel's note is where it was written: the pattern width was right.
  EXPECT_EQ(m.cellAt(1, 1, GetParam().channels).period, 428);
}

// The ".wow" case shows the extension is matched without regard to case. An empty signature
// selects the 15-sample form, and "M.K." or "M&K!" with 8 channels of data become modWow.
INSTANTIATE_TEST_SUITE_P(All, ModVariants,
                         ::testing::Values(VariantCase{"M.K.", ".MOD", 4, FormatId::modMK},
                                           // 8 channels of data: the file size tells, whatever the name
                                           VariantCase{"M.K.", ".MOD", 8, FormatId::modWow},
                                           VariantCase{"M&K!", ".MOD", 4, FormatId::modMK},
                                           VariantCase{"M&K!", ".MOD", 8, FormatId::modWow},
                                           VariantCase{"FLT8", ".MOD", 8, FormatId::modMultiChannel},
                                           VariantCase{"M.K.", ".WOW", 8, FormatId::modWow},
                                           VariantCase{"M.K.", ".wow", 8, FormatId::modWow},
                                           VariantCase{"FLT4", ".MOD", 4, FormatId::modFLT4},
                                           VariantCase{"6CHN", ".MOD", 6, FormatId::modMultiChannel},
                                           VariantCase{"8CHN", ".MOD", 8, FormatId::modMultiChannel},
                                           VariantCase{"", ".MOD", 4, FormatId::mod15Samples}));

// The 8 extra bytes make the file fit neither layout exactly, so the reader falls back to 4
// channels and still loads.
TEST_F(ModReader, EightChannelSizeMustMatchExactly) {
  writer.channels = 8;
  writer.samples[0] = ModSampleRecord{"s", 100, 0, 64, 0, 0, {}};
  writer.trailer = true;  // 8 bytes more: neither the size of 8 channels nor of 4
  Module& m = load();
  EXPECT_EQ(m.loadState, LoadState::loaded);
  EXPECT_EQ(m.channelCount, 4);
}

// FLT8 stores each 8-channel pattern as two 4-channel halves, and orders count halves. Order 2 →
// joined pattern 1 → number 2; 0 → 1; 4 → 3. That gives the expected patternNumberAt values 2, 1
// and 3.
TEST_F(ModReader, Flt8HalvesJoinIntoEightChannelPatternsAndOrdersCountHalves) {
  writer.signature = "FLT8";
  writer.channels = 8;
  writer.songLength = 3;
  writer.orders = {2, 0, 4};  // patterns 1, 0, 2 of the file
  writer.note(1, 1, 4, ModNote{428, 1, 0, 0});
  writer.note(1, 1, 5, ModNote{404, 2, 0xF, 3});
  writer.note(2, 63, 8, ModNote{214, 3, 0, 0});
  writer.samples[0] = ModSampleRecord{"s", 10, 0, 64, 0, 0, {}};
  Module& m = load();
  ASSERT_EQ(m.loadState, LoadState::loaded);
  EXPECT_EQ(m.formatId, FormatId::modMultiChannel);
  EXPECT_EQ(m.channelCount, 8);
  EXPECT_EQ(m.songLength, 3);
  EXPECT_EQ(m.patternNumberAt(1), 2);
  EXPECT_EQ(m.patternNumberAt(2), 1);
  EXPECT_EQ(m.patternNumberAt(3), 3);
  EXPECT_EQ(m.patternCount(), 4u) << "patterns 1 to 3 and the unused element 0";
  EXPECT_EQ(m.cellAt(1, 2, 4), (Cell{.instrument = 1, .period = 428}));
  // Effects are stored one higher than in the file: 0xF becomes 16, with the parameter unchanged.
  EXPECT_EQ(m.cellAt(1, 2, 5), (Cell{.instrument = 2, .period = 404, .effect = 16, .parameter = 3}));
  EXPECT_EQ(m.cellAt(3, 64, 8), (Cell{.instrument = 3, .period = 214}));
  // The sample data starts after the three 2048-byte patterns.
  ASSERT_NE(m.findSample(1)->header(), nullptr);
  // Sample 1 is 10 words, that is 20 bytes, so byte 19 is its last byte. It matches only if
  // reading started right after the pattern data.
  EXPECT_EQ(m.findSample(1)->header()->byteAt(19), static_cast<std::int8_t>(rampData(20, 0)[19]));
}

// The 22-character title comes back cut to 20. Orders {2, 0, 1} become the one-based 3, 1 and 2,
// and positions beyond songLength report 0. Speed 6 and tempo 125 are the expected values, since
// the MOD header holds neither.
TEST_F(ModReader, HeaderNumbersAndOrdersBecomeOneBased) {
  writer.title = "Twenty characters!!!xx";
  writer.songLength = 3;
  writer.restart = 2;
  writer.orders = {2, 0, 1};
  writer.orders[100] = 4;  // beyond the song length, still counts for the pattern count
  Module& m = load();
  ASSERT_EQ(m.loadState, LoadState::loaded);
  EXPECT_EQ(m.title(), "Twenty characters!!!");
  EXPECT_EQ(m.initialSpeed, 6);
  EXPECT_EQ(m.initialTempo, 125);
  EXPECT_EQ(m.songLength, 3);
  EXPECT_EQ(m.restartOrder, 2);
  EXPECT_EQ(m.patternNumberAt(1), 3);
  EXPECT_EQ(m.patternNumberAt(2), 1);
  EXPECT_EQ(m.patternNumberAt(3), 2);
  EXPECT_EQ(m.patternNumberAt(4), 0);
  // The highest order value is 4, at index 100. That gives file patterns 0..4, which become 1..5
  // in the model.
  EXPECT_EQ(m.patternCount(), 6u);  // patterns 1..5 and the unused element 0
  // 5 patterns × 4 tracks = 20, plus element 0. Pattern 2 starts at track 5, and pattern 5 ends at
  // track 20.
  EXPECT_EQ(m.trackCount(), 21u);   // 4 tracks per pattern, numbered across patterns
  EXPECT_EQ(m.findPattern(2)->trackNumber(1), 5);
  EXPECT_EQ(m.findPattern(5)->trackNumber(4), 20);
}

// A 3-character title is padded with blanks to the full 20 characters.
TEST_F(ModReader, ShortTitleIsPaddedWithBlanks) {
  writer.title = "abc";
  EXPECT_EQ(load().title(), "abc                 ");
}

// Row 5 of pattern 0 holds 0x3FF and instrument 31 in channel 2, the highest values these fields
// take in the test. The row after it holds a smaller note in channel 3.
TEST_F(ModReader, NoteBitsDecodeAsStoredAndUnusedBitsAreIgnored) {
  writer.note(0, 5, 2, ModNote{0x3FF, 31, 0xA, 0x12});
  writer.note(0, 6, 3, ModNote{113, 16, 0, 0});
  std::vector<std::uint8_t> bytes = writer.bytes();
  // Set the unused bits 7..5 and 3 of b0 in row 5, channel 2.
  bytes[formats::mod::kPatternDataOffset + (5 * 4 + 1) * 4] |= 0xE8;
  // Cell offset = row 5 × 4 channels + channel index 1, times 4 bytes per cell. OR-ing in 0xE8
  // sets bits 7, 6, 5 and 3, but the expected instrument and period stay 31 and 0x3FF.
  Module& m = loaded.load(bytes);
  ASSERT_EQ(m.loadState, LoadState::loaded);
  EXPECT_EQ(m.cellAt(1, 6, 2), (Cell{31, 0x3FF, 0, 11, 0x12}));
  EXPECT_EQ(m.cellAt(1, 7, 3), (Cell{16, 113, 0, 0, 0}));
  EXPECT_EQ(m.cellAt(1, 6, 1), Cell{});
}

// One order-table case: one byte of the order table is patched, and songLength and restart are set
// in the header. expected is the load state the reader must give.
struct PlausibilityCase {
  const char* what;
  int orderIndex;
  std::uint8_t orderValue;
  std::uint8_t songLength;
  std::uint8_t restart;
  LoadState expected;
};

void PrintTo(const PlausibilityCase& c, std::ostream* os) { *os << c.what; }

class ModPlausibility : public ModReader, public ::testing::WithParamInterface<PlausibilityCase> {};

// The byte is patched after the writer has run, so no pattern data exists for the patched order
// value. An unreadable file must leave no patterns and no samples behind.
TEST_P(ModPlausibility, OrderTableDecides) {
  const PlausibilityCase& c = GetParam();
  writer.songLength = c.songLength;
  writer.restart = c.restart;
  std::vector<std::uint8_t> bytes = writer.bytes();
  bytes[formats::mod::kOrderTableOffset + c.orderIndex] = c.orderValue;  // patterns are not written for it
  Module& m = loaded.load(bytes);
  EXPECT_EQ(m.loadState, c.expected) << c.what;
  if (c.expected == LoadState::unreadable) {
    EXPECT_EQ(m.patternCount(), 0u);
    EXPECT_EQ(m.sampleCount(), 0u);
  }
}

// Any order value of 64 or more is rejected, even at index 127 beyond the song. Song length or
// restart above 128 is rejected, and exactly 128 loads. Value 63 passes the check, but the reader
// then tries to read 64 patterns and runs out of file.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModPlausibility,
    ::testing::Values(PlausibilityCase{"order 64 beyond the song length", 127, 64, 1, 0, LoadState::unreadable},
                      PlausibilityCase{"order 200 in the song", 0, 200, 1, 0, LoadState::unreadable},
                      PlausibilityCase{"song length 129", 0, 0, 129, 0, LoadState::unreadable},
                      PlausibilityCase{"restart 129", 0, 0, 1, 129, LoadState::unreadable},
                      PlausibilityCase{"song length and restart 128", 0, 0, 128, 128, LoadState::loaded},
                      PlausibilityCase{"order 63 without its pattern data", 127, 63, 1, 0, LoadState::streamFailed}));

// With no signature, only 15 sample records exist. The note at pattern 1, row 3, channel 4 is read
// back through order 2, row 4: effect 0xF becomes 16. Sample 15 is 3 words, so its data is
// rampData(6, 14).
TEST_F(ModReader, FifteenSampleFormReadsPatternsFrom600AndLeavesSamples16To31Empty) {
  writer.signature = "";
  writer.songLength = 2;
  writer.orders = {0, 1};
  writer.note(1, 3, 4, ModNote{254, 15, 0xF, 0x06});
  writer.samples[0] = ModSampleRecord{"first", 10, 0, 40, 0, 0, {}};
  writer.samples[14] = ModSampleRecord{"fifteenth", 3, 0, 64, 0, 0, {}};
  Module& m = load();
  ASSERT_EQ(m.loadState, LoadState::loaded);
  EXPECT_EQ(m.formatId, FormatId::mod15Samples);
  EXPECT_EQ(m.songLength, 2);
  EXPECT_EQ(m.patternNumberAt(2), 2);
  EXPECT_EQ(m.cellAt(2, 4, 4), (Cell{15, 254, 0, 16, 6}));
  ASSERT_NE(m.findSample(1)->header(), nullptr);
  EXPECT_EQ(m.findSample(1)->header()->data[3], static_cast<std::int8_t>(rampData(20, 0)[3]));
  ASSERT_NE(m.findSample(15)->header(), nullptr);
  EXPECT_EQ(m.findSample(15)->header()->data[5], static_cast<std::int8_t>(rampData(6, 14)[5]));
  // Sample names are padded to 22 characters.
  EXPECT_EQ(m.findSample(15)->name(), "fifteenth             ");
  // Samples 16 to 31 still exist, as objects without a header.
  for (std::uint16_t i = 16; i <= 31; ++i) {
    ASSERT_NE(m.findSample(i), nullptr);
    EXPECT_EQ(m.findSample(i)->header(), nullptr) << i;
  }
}

// Lengths are in words. "loop moved": 1000 → 2000 bytes, loop 900/200 → 1800/400. 1800 + 400 runs
// past 2000, so the start moves back to 1600. "loop cut": 200 bytes with a 300-byte loop, so the
// loop is cut to 200 at start 0. Its volume 99 is capped at 64.
TEST_F(ModReader, SamplesGetLengthsLoopsVolumeAndData) {
  writer.samples[0] = ModSampleRecord{"loop moved", 1000, 0, 64, 900, 200, {}};
  writer.samples[1] = ModSampleRecord{"loop cut", 100, 0, 99, 10, 150, {}};
  writer.samples[2] = ModSampleRecord{"empty", 0, 0, 64, 0, 0, {}};
  writer.samples[3] = ModSampleRecord{"plain", 4, 0, 12, 0, 0, {1, 2, 3, 0x80, 5, 6, 7, 8}};
  Module& m = load();
  ASSERT_EQ(m.loadState, LoadState::loaded);
  const SampleHeader* moved = m.findSample(1)->header();
  EXPECT_EQ(moved->length, 2000u);
  EXPECT_EQ(moved->loopLength, 400u);
  EXPECT_EQ(moved->loopStart, 1600u);
  const SampleHeader* cut = m.findSample(2)->header();
  EXPECT_EQ(cut->loopLength, 200u);
  EXPECT_EQ(cut->loopStart, 0u);
  EXPECT_EQ(cut->volume, 64);
  EXPECT_EQ(m.findSample(3)->header(), nullptr);
  EXPECT_EQ(m.findSample(3)->name(), "empty                 ");
  // Data bytes are kept as signed: 0x80 reads as -128. The rate numerator is 8192 when no halving
  // happens.
  const SampleHeader* plain = m.findSample(4)->header();
  EXPECT_EQ(plain->volume, 12);
  EXPECT_EQ(plain->rateNumerator, 8192);
  EXPECT_EQ(plain->data[3], -128);
  EXPECT_EQ(plain->data[7], 8);
}

// A 500-word sample is 1000 bytes. Halving leaves 500 and doubles the rate numerator from 8192 to
// 16384.
TEST_F(ModReader, LongSamplesAreHalvedWhenTheSettingIsOn) {
  loaded.settings.halveLongSamples = true;
  writer.samples[0] = ModSampleRecord{"long", 500, 0, 64, 0, 0, {}};
  Module& m = load();
  EXPECT_EQ(m.findSample(1)->header()->length, 500u);
  EXPECT_EQ(m.findSample(1)->header()->rateNumerator, 16384);
}

// The trailer mark selects modWithTrailer. Flipping one bit of it, 3 bytes from the end, leaves a
// plain M.K. file with extra bytes.
TEST_F(ModReader, TrailerMarkGivesFormatOne) {
  writer.samples[0] = ModSampleRecord{"s", 8, 0, 64, 0, 0, {}};
  writer.trailer = true;
  EXPECT_EQ(load().formatId, FormatId::modWithTrailer);
  std::vector<std::uint8_t> bytes = writer.bytes();
  bytes[bytes.size() - 3] ^= 1;  // a damaged mark is just more file
  EXPECT_EQ(loaded.load(bytes).formatId, FormatId::modMK);
}

// 1024 bytes is one 4-channel pattern (64 rows × 4 × 4 bytes). The cut falls 500 bytes into the
// second pattern. The first pattern survives, the second exists without tracks, and no samples are
// read.
TEST_F(ModReader, ShortPatternAreaGivesStateTwoAndKeepsEarlierPatterns) {
  writer.songLength = 2;
  writer.orders = {0, 1};
  writer.note(0, 0, 1, ModNote{856, 1, 0, 0});
  std::vector<std::uint8_t> bytes = writer.bytes();
  bytes.resize(formats::mod::kPatternDataOffset + 1024 + 500);
  Module& m = loaded.load(bytes);
  EXPECT_EQ(m.loadState, LoadState::streamFailed);
  EXPECT_EQ(m.cellAt(1, 1, 1).period, 856);
  EXPECT_EQ(m.findPattern(2)->trackNumber(1), 0);  // made, never filled
  EXPECT_EQ(m.sampleCount(), 0u);
}

// The cut leaves "a" its 20 bytes and "b" 60 of its 200. The loop (100/100 bytes) is first cut to
// 60 and then moved to start 0. The trailer is cut off, so the format is plain modMK, and "c" gets
// no header.
TEST_F(ModReader, ShortSampleDataIsCutAndLaterSamplesGetNone) {
  writer.samples[0] = ModSampleRecord{"a", 10, 0, 64, 0, 0, {}};
  writer.samples[1] = ModSampleRecord{"b", 100, 0, 64, 50, 50, {}};
  writer.samples[2] = ModSampleRecord{"c", 10, 0, 64, 0, 0, {}};
  writer.trailer = true;
  std::vector<std::uint8_t> bytes = writer.bytes();
  bytes.resize(formats::mod::kPatternDataOffset + 1024 + 20 + 60);
  Module& m = loaded.load(bytes);
  EXPECT_EQ(m.loadState, LoadState::streamFailed);
  EXPECT_EQ(m.formatId, FormatId::modMK);
  EXPECT_EQ(m.findSample(1)->header()->length, 20u);
  const SampleHeader* b = m.findSample(2)->header();
  EXPECT_EQ(b->length, 60u);
  EXPECT_EQ(b->loopLength, 60u);  // cut to the length, then moved inside it
  EXPECT_EQ(b->loopStart, 0u);
  EXPECT_EQ(b->data[59], static_cast<std::int8_t>(rampData(200, 1)[59]));
  EXPECT_EQ(m.findSample(3)->header(), nullptr);
}

// A break (0xD) in row 10 shortens pattern 1 to 10 rows. The jump (0xB to order 3) in row 21 comes
// back as effect 12 with parameter 4, the one-based order.
TEST_F(ModReader, PatternBreakAndJumpShortenTheirPattern) {
  writer.note(0, 9, 2, ModNote{0, 0, 0xD, 0x45});
  writer.note(0, 20, 1, ModNote{0, 0, 0xB, 0x03});
  Module& m = load();
  EXPECT_EQ(m.findPattern(1)->rowCount(), 10);
  EXPECT_EQ(m.cellAt(1, 10, 2), (Cell{0, 0, 0, 14, 6}));
  EXPECT_EQ(m.cellAt(1, 21, 1), (Cell{0, 0, 0, 12, 4}));  // still stored, never reached
}

// One doubling mode: the mono and spatial settings are the input, and channels is the channel
// count expected after loading.
struct DoublingCase {
  bool mono;
  bool spatial;
  int channels;                   // after the load
  std::array<int, 9> sourceOf;    // slot → channel whose track it plays (0: none)
};

class ModDoubling : public ModReader, public ::testing::WithParamInterface<DoublingCase> {};

// Channel c gets period 100 × c, so period / 100 names the channel a slot copies. Mono doubles to
// 8 slots, mirrored as 2, 1, 4, 3. Spatial gives 6, with slots 7 and 8 silent.
TEST_P(ModDoubling, FourChannelFilesAreCopiedToTheOppositeSide) {
  loaded.settings.monoMode = GetParam().mono;
  loaded.settings.spatialMode = GetParam().spatial;
  for (int c = 1; c <= 4; ++c) writer.note(0, 0, c, ModNote{static_cast<std::uint16_t>(100 * c), 1, 0, 0});
  Module& m = load();
  ASSERT_EQ(m.loadState, LoadState::loaded);
  EXPECT_EQ(m.channelCount, GetParam().channels);
  EXPECT_EQ(m.findPattern(1)->channelCount(), GetParam().channels);
  for (int slot = 1; slot <= 8; ++slot) {
    const int source = GetParam().sourceOf[slot];
    EXPECT_EQ(m.cellAt(1, 1, slot).period, source * 100) << "slot " << slot;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, ModDoubling,
                         ::testing::Values(DoublingCase{false, false, 4, {0, 1, 2, 3, 4, 0, 0, 0, 0}},
                                           DoublingCase{true, false, 8, {0, 1, 2, 3, 4, 2, 1, 4, 3}},
                                           DoublingCase{false, true, 6, {0, 1, 2, 3, 4, 2, 1, 0, 0}},
                                           // Both set: the loader keeps mono and drops spatial.
                                           DoublingCase{true, true, 8, {0, 1, 2, 3, 4, 2, 1, 4, 3}}));

// The load writes the change back into loaded.settings, so the cleared spatial flag stays for
// later loads.
TEST_F(ModReader, MonoAndSpatialTogetherClearSpatialForTheRun) {
  loaded.settings.monoMode = true;
  loaded.settings.spatialMode = true;
  load();
  EXPECT_FALSE(loaded.settings.spatialMode);
}

// With monoMode on, an 8-channel file stays at 8 channels. The pattern still has 16 slots, but
// slot 9 holds no track.
TEST_F(ModReader, EightChannelFilesAreNotDoubled) {
  loaded.settings.monoMode = true;
  writer.signature = "8CHN";
  writer.channels = 8;
  Module& m = load();
  EXPECT_EQ(m.channelCount, 8);
  EXPECT_EQ(m.findPattern(1)->slotCount(), 16);
  EXPECT_EQ(m.findPattern(1)->trackNumber(9), 0);
}

// LoadedModule is built with 24 * 1024, too small for 41 full patterns of 4 tracks. The tracks
// read before memory ran out remain in the module.
TEST(ModReaderMemory, OutOfMemoryGivesStateFour) {
  ModWriter writer;
  writer.songLength = 1;
  writer.orders[0] = 40;  // 41 patterns of 4 full tracks
  for (int p = 0; p <= 40; ++p)
    for (int row = 0; row < 64; ++row)
      for (int c = 1; c <= 4; ++c) writer.note(p, row, c, ModNote{428, 1, 0, 0});
  LoadedModule loaded(24 * 1024);
  Module& m = loaded.load(writer.bytes());
  EXPECT_EQ(m.loadState, LoadState::outOfMemory);
  EXPECT_GT(m.trackCount(), 1u);  // what was read before stays
}

}  // namespace
}  // namespace brellix::testing
