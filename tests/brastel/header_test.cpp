// The MOD header block (signatures, the 15-sample rewrite, highest pattern) and the FAR
// header built from it, byte by byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "brastel/far_header.h"
#include "brastel/mod_header.h"
#include "mod_source.h"

namespace brastel {
namespace {

// Copies at most `kHeaderBytes` of the written MOD, fewer when the file is shorter.
ModHeader headerOf(const formats::writers::ModWriter& mod) {
  ModHeader header;
  auto file = mod.bytes();
  std::copy_n(file.begin(), std::min(file.size(), formats::mod::kHeaderBytes), header.bytes.begin());
  return header;
}

// Recognized signatures set the channel count; an unknown one, including a lower-case "m.k.",
// falls back to 4 channels in the 15-sample form, and the .WOW flag turns M.K. into 8 channels.
// Pattern size is 64 rows × 4 bytes × channels.
TEST(ModLayout, SignatureSetsChannelsAndUnknownOnesMeanFifteenSamples) {
  struct Case {
    const char* signature;
    bool wow;
    int channels;
    bool fifteen;
  };
  const Case cases[] = {
      {"M.K.", false, 4, false}, {"FLT4", false, 4, false}, {"6CHN", false, 6, false},
      {"8CHN", false, 8, false}, {"M.K.", true, 8, false},  {"8CHN", true, 8, false},
      {"FLT8", false, 4, true},  {"M!K!", false, 4, true},  {"4CHN", false, 4, true},
      {"m.k.", false, 4, true},
  };
  for (const Case& c : cases) {
    ModLayout layout = layoutOf(headerOf(test::modSource(c.signature)), c.wow);
    EXPECT_EQ(layout.channels, c.channels) << c.signature << (c.wow ? " .WOW" : "");
    EXPECT_EQ(layout.fifteenSample, c.fifteen) << c.signature;
    EXPECT_EQ(layout.patternBytes(), static_cast<std::size_t>(256 * c.channels)) << c.signature;
  }
}

// Only a final extension counts: ".WOW" on a folder name or a bare "wow" does not.
TEST(ModLayout, WowExtensionInAnyCase) {
  EXPECT_TRUE(hasWowExtension("C:\\MUSIC\\ACIDFUNK.WOW"));
  EXPECT_TRUE(hasWowExtension("tune.wow"));
  EXPECT_FALSE(hasWowExtension("tune.mod"));
  EXPECT_FALSE(hasWowExtension("wow"));
  EXPECT_FALSE(hasWowExtension("C:\\X.WOW\\TUNE"));
}

// In the 15-sample form the song length, restart and 128 orders sit at 470 to 599, where the
// 31-sample form has records 16 to 31; the rewrite must move them and leave those records empty.
TEST(ModHeader, FifteenSampleRewriteMovesSongAndClearsRecordsSixteenOn) {
  auto mod = test::modSource();
  mod.signature.clear();  // the 15-sample form
  mod.songLength = 3;
  mod.restart = 0x78;
  mod.orders[0] = 2;
  mod.orders[1] = 0;
  mod.orders[2] = 1;
  for (int i = 0; i < 15; ++i) mod.samples[static_cast<std::size_t>(i)] = {"s" + std::to_string(i), 4};
  ModHeader header = headerOf(mod);  // bytes from 600 on are pattern data: non-zero filler
  // The filler stands for pattern data, so any byte of it leaking into the moved fields or the
  // cleared records shows up as 0x55.
  std::fill(header.bytes.begin() + 600, header.bytes.end(), std::uint8_t{0x55});
  header.rewriteFifteenSample();
  EXPECT_EQ(header.songLength(), 3);
  EXPECT_EQ(header.restart(), 0x78);
  EXPECT_EQ(header.orders()[0], 2);
  EXPECT_EQ(header.orders()[2], 1);
  EXPECT_EQ(header.orders()[127], 0);
  EXPECT_EQ(header.highestPattern(), 2);
  // `sample` counts from one: record 15 is the last spec written, index 14.
  EXPECT_EQ(header.sample(15).lengthWords, 4);
  for (int i = 16; i <= 31; ++i) {
    ModSample s = header.sample(i);
    EXPECT_EQ(s.name[0] | s.lengthWords | s.volume | s.loopLengthWords, 0) << "sample " << i;
  }
}

// All 128 orders are scanned, so order 100 holding 9 wins over a song length of 2; an all-zero
// table gives pattern 0.
TEST(ModHeader, HighestPatternLooksAtAllOrdersBeyondTheSongLength) {
  auto mod = test::modSource();
  mod.songLength = 2;
  mod.orders[0] = 1;
  mod.orders[1] = 3;
  mod.orders[100] = 9;
  EXPECT_EQ(headerOf(mod).highestPattern(), 9);
  EXPECT_EQ(headerOf(test::modSource()).highestPattern(), 0);
}

TEST(FarHeader, EveryFieldAsWritten) {
  auto mod = test::modSource();
  mod.title = "Twenty chars title!!";
  mod.songLength = 5;
  mod.restart = 2;
  for (int i = 0; i < 128; ++i) mod.orders[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i % 4);
  mod.orders[127] = 6;
  // The 6 here is the highest pattern: the header stores 7 patterns and gives patterns 0 to 6 a
  // length.
  auto far = buildFarHeader(headerOf(mod), 6);

  EXPECT_EQ(std::memcmp(far.data(), "FAR\xFE", 4), 0);
  EXPECT_EQ(std::memcmp(far.data() + 4, "Twenty chars title!!", 20), 0);
  for (int i = 24; i < 44; ++i) EXPECT_EQ(far[i], 0) << i;
  EXPECT_EQ(far[44], 0x0D);
  EXPECT_EQ(far[45], 0x0A);
  EXPECT_EQ(far[46], 0x1A);
  EXPECT_EQ(far[47] | (far[48] << 8), 889);
  EXPECT_EQ(far[49], 0x10);
  for (int i = 50; i < 66; ++i) EXPECT_EQ(far[i], 1) << i;
  for (int i = 66; i < 75; ++i) EXPECT_EQ(far[i], i == 68 ? 4 : 0) << i;
  EXPECT_EQ(far[75], 4);
  for (int c = 0; c < 16; ++c) EXPECT_EQ(far[76 + c], c % 2 == 0 ? 2 : 13) << "channel " << c + 1;
  for (int i = 92; i < 96; ++i) EXPECT_EQ(far[i], 0) << i;
  // Twenty bytes of text follow at 98: a zero, the 15-byte maker text, then four zeros, so the
  // order table starts at 118.
  EXPECT_EQ(far[96] | (far[97] << 8), 20);
  EXPECT_EQ(far[98], 0);
  EXPECT_EQ(std::memcmp(far.data() + 99, kMakerText, 15), 0);
  for (int i = 114; i < 118; ++i) EXPECT_EQ(far[i], 0) << i;
  // All 128 MOD orders are copied, those past the song length too; the rest of the 256-entry table
  // stays zero.
  for (int i = 0; i < 128; ++i) EXPECT_EQ(far[118 + i], mod.orders[static_cast<std::size_t>(i)]) << "order " << i;
  for (int i = 246; i < 374; ++i) EXPECT_EQ(far[i], 0) << i;
  EXPECT_EQ(far[374], 7);
  EXPECT_EQ(far[375], 5);
  EXPECT_EQ(far[376], 0);  // the restart byte is not used
  // 4098 is 2 leading bytes plus 64 rows × 16 channels × 4 bytes.
  for (int p = 0; p < 256; ++p) EXPECT_EQ(far[377 + 2 * p] | (far[378 + 2 * p] << 8), p <= 6 ? 4098 : 0) << "pattern " << p;
}

}  // namespace
}  // namespace brastel
