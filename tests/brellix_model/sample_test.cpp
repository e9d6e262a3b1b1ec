// Samples: header copy and neutral scale, halving, data kinds and loading from a stream.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "brellix/model/module.h"
#include "brellix/model/sample_data.h"
#include "brellix/readers/module_stream.h"

namespace brellix {
namespace {

// Some tests change the settings after the module is built and expect setHeader to honour the
// change.
class SampleTest : public ::testing::Test {
 protected:
  memory::Pools pools{1 << 20};
  PlayerSettings settings;
  Module module{pools, settings};

  // A header whose data block holds `bytes` (loaded as kind 0).
  SampleHeader loaded(const std::vector<std::uint8_t>& bytes, std::uint32_t loopStart = 0, std::uint32_t loopLength = 0) {
    MemoryStream stream(bytes);
    SampleHeader h;
    h.length = static_cast<std::uint32_t>(bytes.size());
    h.loopStart = loopStart;
    h.loopLength = loopLength;
    h.volume = 64;
    EXPECT_FALSE(loadSampleData(module, stream, h, SampleKind::signed8).failed());
    return h;
  }
};

// A header left without a rate gets 8192/8192, and its data pointer passes to the sample
// unchanged. An explicit 8363/8448 is kept. Passing null clears the sample's header.
TEST_F(SampleTest, HeaderWithoutScaleGetsTheNeutralOne) {
  settings.halveLongSamples = false;
  SampleHeader h = loaded(std::vector<std::uint8_t>(100, 1));
  Sample* s = module.sampleAt(1);
  ASSERT_TRUE(s->setHeader(&h));
  EXPECT_EQ(s->header()->rateNumerator, 8192);
  EXPECT_EQ(s->header()->rateDenominator, 8192);
  EXPECT_EQ(s->header()->data, h.data);  // the data passes to the sample
  h.rateNumerator = 8363;
  h.rateDenominator = 8448;
  h = loaded(std::vector<std::uint8_t>(100, 1));
  h.rateNumerator = 8363;
  h.rateDenominator = 8448;
  ASSERT_TRUE(s->setHeader(&h));
  EXPECT_EQ(s->header()->rateNumerator, 8363);
  ASSERT_TRUE(s->setHeader(nullptr));
  EXPECT_EQ(s->header(), nullptr);
}

// Pairs are averaged and rounded toward zero. Bytes 0 and 1, which are 0 and -3, give -1.5, stored
// as -1. Bytes 2 and 3, which are 100 and 51, give 75.5, stored as 75. 1000 bytes become 500, and
// the numerator doubles from 8192 to 16384. The kept block is 500 rounded up to 8, that is 504
// bytes, so 496 go back to the pool, less the header size rounded down to a multiple of 8.
TEST_F(SampleTest, HalvingAveragesPairsTowardZeroAndDoublesTheNumerator) {
  std::vector<std::uint8_t> bytes(1000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i % 2 ? -3 : 0);  // 0, -3 → -1
  bytes[2] = 100;
  bytes[3] = 51;  // → 75
  SampleHeader h = loaded(bytes);
  Sample* s = module.sampleAt(1);
  const std::uint32_t before = pools.main().available();
  ASSERT_TRUE(s->setHeader(&h));
  const SampleHeader* r = s->header();
  EXPECT_EQ(r->length, 500u);
  EXPECT_EQ(r->rateNumerator, 16384);
  EXPECT_EQ(r->data[0], -1);
  EXPECT_EQ(r->data[1], 75);
  EXPECT_EQ(r->data[499], -1);
  // The tail (1000 − 504 bytes) went back; only the header was taken.
  EXPECT_EQ(pools.main().available(), before + 496 - sizeof(SampleHeader) / 8 * 8);
}

// A halving case: the sample length, its loop length, and whether setHeader is expected to halve
// it.
struct HalveCase {
  std::uint32_t length;
  std::uint32_t loopLength;
  bool halved;
};

class Halving : public SampleTest, public ::testing::WithParamInterface<HalveCase> {};

// When a sample is halved, its loop length is halved with it.
TEST_P(Halving, OnlyLongSamplesWithoutShortLoops) {
  const HalveCase& c = GetParam();
  SampleHeader h = loaded(std::vector<std::uint8_t>(c.length, 4), 0, c.loopLength);
  Sample* s = module.sampleAt(1);
  ASSERT_TRUE(s->setHeader(&h));
  EXPECT_EQ(s->header()->length, c.halved ? c.length / 2 : c.length);
  EXPECT_EQ(s->header()->loopLength, c.halved ? c.loopLength / 2 : c.loopLength);
}

// 128 bytes are kept and 129 are halved. 65520 is halved but 65521 is not. A 1500-byte loop in
// 3000 bytes prevents halving, while a 2000-byte loop in 5000 bytes does not.
INSTANTIATE_TEST_SUITE_P(Lengths, Halving,
                         ::testing::Values(HalveCase{1000, 0, true}, HalveCase{3000, 1500, false}, HalveCase{100, 0, false},
                                           HalveCase{128, 0, false}, HalveCase{129, 0, true}, HalveCase{5000, 2000, true},
                                           HalveCase{65520, 0, true}, HalveCase{65521, 0, false}));

// With the setting off, even a length that would be halved stays at 1000.
TEST_F(SampleTest, HalvingSettingOffKeepsTheLength) {
  settings.halveLongSamples = false;
  SampleHeader h = loaded(std::vector<std::uint8_t>(1000, 4));
  Sample* s = module.sampleAt(1);
  ASSERT_TRUE(s->setHeader(&h));
  EXPECT_EQ(s->header()->length, 1000u);
}

// A data kind case: the source kind, the bytes in the stream, and the signed bytes expected after
// loading.
struct KindCase {
  SampleKind kind;
  std::vector<std::uint8_t> stored;
  std::vector<std::uint8_t> expected;
};

class Kinds : public SampleTest, public ::testing::WithParamInterface<KindCase> {};

// The blocks are released after each case, so the cases do not drain the fixture's pool.
TEST_P(Kinds, ConvertToSigned) {
  MemoryStream stream(GetParam().stored);
  SampleHeader h;
  h.length = static_cast<std::uint32_t>(GetParam().stored.size());
  EXPECT_FALSE(loadSampleData(module, stream, h, GetParam().kind).failed());
  ASSERT_NE(h.data, nullptr);
  std::vector<std::uint8_t> got(h.data, h.data + h.length);
  EXPECT_EQ(got, GetParam().expected);
  releaseSampleBlocks(module.blocks(), h);
}

// Unsigned data has its top bit flipped, so 0 becomes 0x80 and 0xFF becomes 0x7F. Delta data is a
// running sum modulo 256: 1, 2, 3, then 3 + 254 = 257, which wraps to 1.
INSTANTIATE_TEST_SUITE_P(
    All, Kinds,
    ::testing::Values(KindCase{SampleKind::signed8, {1, 0x80, 0xFF}, {1, 0x80, 0xFF}},
                      KindCase{SampleKind::unsigned8, {0, 0x80, 0xFF}, {0x80, 0, 0x7F}},
                      KindCase{SampleKind::delta, {1, 1, 1, 254}, {1, 2, 3, 1}},
                      // Crossings around 0x80 (0x7F/0x81): unsigned data, shifted.
                      KindCase{SampleKind::detect, {0x70, 0x90, 0x70, 0x90}, {0xF0, 0x10, 0xF0, 0x10}},
                      // Crossings around 0 (0x10/0xF0): signed data, kept.
                      KindCase{SampleKind::detect, {0x10, 0xF0, 0x10, 0xF0}, {0x10, 0xF0, 0x10, 0xF0}},
                      // One crossing of each kind: a tie counts as signed.
                      KindCase{SampleKind::detect, {0x10, 0xF0, 0x70, 0x90}, {0x10, 0xF0, 0x70, 0x90}}));

// The 16-byte table comes before the packed data. The first packed byte 0x1F steps +7 and then -7,
// and every 0x99 steps +1 twice, so from byte 1 onward each byte equals its index minus 1, wrapped
// to 8 bits. 70001 samples exceed one block, so data2 is used. The stored size is 16 + ceil(70001
// / 2) = 35017 bytes, leaving the 0xAB marker unread. From the stored-size cases, 20 stored bytes
// hold (20 - 16) x 2 = 8 samples, and 16 bytes hold none.
TEST_F(SampleTest, PackedDelta4SumsTableStepsLowNibbleFirstAcrossBothBlocks) {
  // Steps: nibble n steps by n - 8 (0 steps by -8, 8 by 0, 15 by +7).
  std::vector<std::uint8_t> bytes(16);
  for (int n = 0; n < 16; ++n) bytes[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(n - 8);
  // 70001 samples: 35001 packed bytes, the last one's high nibble unused; then a marker.
  for (std::uint32_t i = 0; i < 35001; ++i) bytes.push_back(i == 0 ? 0x1F : 0x99);
  bytes.push_back(0xAB);
  MemoryStream stream(bytes);
  SampleHeader h;
  h.length = 70001;
  EXPECT_EQ(storedBytes(SampleKind::packedDelta4, h.length), 16u + 35001u);
  EXPECT_FALSE(loadSampleData(module, stream, h, SampleKind::packedDelta4).failed());
  ASSERT_NE(h.data2, nullptr);
  EXPECT_EQ(h.byteAt(0), 7);      // low nibble 0xF first: +7
  EXPECT_EQ(h.byteAt(1), 0);      // then 0x1: -7
  EXPECT_EQ(h.byteAt(2), 1);      // then +1 a step
  EXPECT_EQ(h.byteAt(65521), static_cast<std::int8_t>(65521 - 1));
  EXPECT_EQ(h.byteAt(70000), static_cast<std::int8_t>(70000 - 1));
  EXPECT_EQ(stream.getPos(), 16u + 35001u);  // the next sample starts right after
  releaseSampleBlocks(module.blocks(), h);
  EXPECT_EQ(lengthStoredIn(SampleKind::packedDelta4, 20), 8u);
  EXPECT_EQ(lengthStoredIn(SampleKind::packedDelta4, 16), 0u);
}

// The kind is detected from the first block and the same shift is applied to data2. Byte 65521 has
// an odd index, so 0x90 becomes 0x10.
TEST_F(SampleTest, DetectionOverTheFirstBlockAppliesToBoth) {
  std::vector<std::uint8_t> bytes(70000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = (i % 2) ? 0x90 : 0x70;
  MemoryStream stream(bytes);
  SampleHeader h;
  h.length = 70000;
  EXPECT_FALSE(loadSampleData(module, stream, h, SampleKind::detect).failed());
  ASSERT_NE(h.data2, nullptr);
  EXPECT_EQ(static_cast<std::uint8_t>(h.byteAt(0)), 0xF0);
  EXPECT_EQ(static_cast<std::uint8_t>(h.byteAt(65521)), 0x10);
  EXPECT_EQ(stream.getPos(), 70000u);
  releaseSampleBlocks(module.blocks(), h);
}

// Three stream bytes for a length of 8: the remaining bytes are zero-filled and the load is not
// failed. The short read shows only in the stream's status.
TEST_F(SampleTest, ShortStreamZeroFillsAndSetsTheStatus) {
  MemoryStream stream(std::vector<std::uint8_t>{5, 6, 7});
  SampleHeader h;
  h.length = 8;
  EXPECT_FALSE(loadSampleData(module, stream, h, SampleKind::signed8).failed());  // the stream reports the short read
  ASSERT_NE(h.data, nullptr);
  EXPECT_EQ(h.data[2], 7);
  EXPECT_EQ(h.data[3], 0);
  EXPECT_EQ(h.data[7], 0);
  EXPECT_FALSE(stream.ok());
  releaseSampleBlocks(module.blocks(), h);
}

// 8000 bytes do not fit in a 6000-byte pool, so the load returns outOfMemory with no data. The
// stream still skips those 8000 bytes, so the next sample starts at byte 8000, whose iota value
// wraps to 8000 % 256 = 64.
TEST(SampleData, OutOfMemoryGivesStateFourAndKeepsTheStreamAligned) {
  memory::Pools pools(6000);
  PlayerSettings settings;
  Module module(pools, settings);
  std::vector<std::uint8_t> bytes(9000);
  std::iota(bytes.begin(), bytes.end(), 0);
  MemoryStream stream(bytes);
  SampleHeader big;
  big.length = 8000;  // cannot fit
  EXPECT_EQ(loadSampleData(module, stream, big, SampleKind::signed8).code(), LoadState::outOfMemory);
  EXPECT_EQ(big.data, nullptr);
  SampleHeader next;
  next.length = 10;
  EXPECT_FALSE(loadSampleData(module, stream, next, SampleKind::signed8).failed());
  ASSERT_NE(next.data, nullptr);
  EXPECT_EQ(static_cast<std::uint8_t>(next.data[0]), 8000 % 256);
}

// Headers for samples 1 and 3 are set before any data exists. Loading up to sample 3 reads them in
// order and skips the missing sample 2. 300 bytes are halved to 150 while 50 bytes stay whole, and
// 300 + 50 = 350 bytes are consumed.
TEST_F(SampleTest, LoadAllReadsSamplesInTurnAndHalvesThem) {
  std::vector<std::uint8_t> bytes(300 + 50, 2);
  MemoryStream stream(bytes);
  SampleHeader a;
  a.length = 300;
  SampleHeader b;
  b.length = 50;
  ASSERT_TRUE(module.sampleAt(1)->setHeader(&a));
  ASSERT_TRUE(module.sampleAt(3)->setHeader(&b));
  EXPECT_FALSE(loadAllSampleData(module, stream, 3, SampleKind::signed8).failed());
  EXPECT_EQ(module.findSample(1)->header()->length, 150u);
  EXPECT_EQ(module.findSample(3)->header()->length, 50u);
  EXPECT_EQ(module.findSample(3)->header()->data[49], 2);
  EXPECT_EQ(module.findSample(2)->header(), nullptr);
  EXPECT_EQ(stream.getPos(), 350u);
}

}  // namespace
}  // namespace brellix
