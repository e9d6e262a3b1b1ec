// The FAR sample map and sample records: presence, slot bits, volume and loop conversion.
#include "brastel/sample_conversion.h"

#include <gtest/gtest.h>

#include <cstring>

#include "mod_source.h"

namespace brastel {
namespace {

ModHeader headerOf(const formats::writers::ModWriter& mod) {
  ModHeader header;
  auto file = mod.bytes();
  std::copy_n(file.begin(), formats::mod::kHeaderBytes, header.bytes.begin());
  return header;
}

std::uint32_t get32(const std::array<std::uint8_t, 48>& r, std::size_t at) {
  return r[at] | (r[at + 1] << 8) | (r[at + 2] << 16) | (std::uint32_t{r[at + 3]} << 24);
}

TEST(SampleMap, PresentSamplesHaveALengthOrANameAndSetTheirSlotBit) {
  auto mod = test::modSource();
  mod.samples[0] = {"", 10};          // data without a name: present, slot 0
  mod.samples[2] = {"only a name", 0};  // name without data: present, slot 2
  mod.samples[3] = {"", 0};           // neither: absent
  mod.samples[8] = {"x", 1};          // slot 8: byte 1, bit 0
  mod.samples[30] = {"last", 2};      // slot 30: byte 3, bit 6
  auto map = buildSampleMap(headerOf(mod));
  const std::array<std::uint8_t, 8> expected = {0x05, 0x01, 0x00, 0x40, 0, 0, 0, 0};
  EXPECT_EQ(map, expected);
}

TEST(SampleRecord, VolumeFollowsTheNibbleFormula) {
  struct Case {
    std::uint8_t mod, far;
  };
  const Case cases[] = {{64, 15}, {48, 11}, {32, 7}, {16, 3}, {0, 255}, {63, 203}, {1, 63}};
  for (const Case& c : cases) EXPECT_EQ(farSampleVolume(c.mod), c.far) << "MOD volume " << int(c.mod);
}

TEST(SampleRecord, LoopBecomesRepeatStartAndEnd) {
  struct Case {
    std::uint16_t loopStartWords, loopLengthWords;
    std::uint32_t repeatStart, repeatEnd;
    std::uint8_t loopMode;
  };
  const Case cases[] = {
      {0, 1, 0, 0, 0},       // the usual "no loop"
      {0, 2, 0, 4, 0},       // a 4-byte loop at the start: too short to count as one
      {10, 1, 20, 22, 8},    // a 2-byte loop further in is a loop
      {0, 0, 0, 0, 0},       //
      {0, 3, 0, 6, 8},       //
      {100, 50, 200, 300, 8},
  };
  for (const Case& c : cases) {
    ModSample sample;
    sample.lengthWords = 500;
    sample.loopStartWords = c.loopStartWords;
    sample.loopLengthWords = c.loopLengthWords;
    auto record = buildSampleRecord(sample);
    EXPECT_EQ(get32(record, 38), c.repeatStart) << c.loopStartWords << "/" << c.loopLengthWords;
    EXPECT_EQ(get32(record, 42), c.repeatEnd) << c.loopStartWords << "/" << c.loopLengthWords;
    EXPECT_EQ(record[47], c.loopMode) << c.loopStartWords << "/" << c.loopLengthWords;
  }
}

TEST(SampleRecord, NameLengthAndFixedFields) {
  ModSample sample;
  std::memcpy(sample.name.data(), "twenty-two characters!", 22);
  sample.lengthWords = 65535;
  sample.finetune = 7;
  sample.volume = 64;
  auto record = buildSampleRecord(sample);
  EXPECT_EQ(std::memcmp(record.data(), "twenty-two characters!", 22), 0);
  for (std::size_t i = 22; i < 32; ++i) EXPECT_EQ(record[i], 0) << i;
  EXPECT_EQ(get32(record, 32), 131070u);
  EXPECT_EQ(record[36], 0);  // the finetune is dropped
  EXPECT_EQ(record[37], 15);
  EXPECT_EQ(record[46], 0);
}

}  // namespace
}  // namespace brastel
