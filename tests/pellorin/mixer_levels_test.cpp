// The resident level layer: how register values become the panel's 8-bit levels and back, one
// register access per call, none without a mixer.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "pellorin/mixer_levels.h"

namespace pellorin {
namespace {

// Counts reads, keeps writes in order and stores written values so a later read sees them; an
// unset register reads as 0 through the map.
class FakeRegisters final : public MixerRegisters {
 public:
  std::uint8_t mixerRead(std::uint8_t reg) override {
    ++reads;
    return values[reg];
  }
  void mixerWrite(std::uint8_t reg, std::uint8_t value) override {
    writes.push_back({reg, value});
    values[reg] = value;
  }
  std::map<std::uint8_t, std::uint8_t> values;
  std::vector<std::pair<std::uint8_t, std::uint8_t>> writes;
  int reads = 0;
};

TEST(MixerLevels, GetSplitsTheRegisterIntoEightBitLevels) {
  struct Case {
    std::uint8_t channel, reg, value, left, right;
  };
  // Most registers hold left in the high nibble and right in the low, each moved to the top of a
  // byte: 0x5B gives 0x50 and 0xB0. Channel 4 has one value in its low three bits, moved to bits
  // 7-5 for both sides: 0x07 gives 0xE0.
  for (Case c : {Case{0, 0x22, 0x5B, 0x50, 0xB0}, Case{1, 0x04, 0xFF, 0xF0, 0xF0}, Case{2, 0x26, 0x11, 0x10, 0x10},
                 Case{3, 0x2E, 0x9D, 0x90, 0xD0}, Case{4, 0x0A, 0x07, 0xE0, 0xE0}, Case{6, 0x28, 0x3F, 0x30, 0xF0}}) {
    FakeRegisters chip;
    chip.values[c.reg] = c.value;
    MixerLevels levels(&chip);
    // Outputs start at 1, so a level left unwritten would show.
    std::uint8_t left = 1, right = 1;
    EXPECT_TRUE(levels.getLevels(c.channel, left, right)) << int(c.channel);
    EXPECT_EQ(left, c.left) << int(c.channel);
    EXPECT_EQ(right, c.right) << int(c.channel);
    EXPECT_EQ(chip.reads, 1);
  }
}

TEST(MixerLevels, SetJoinsTheHalvesAndTheMicrophoneTakesTheLarger) {
  FakeRegisters chip;
  MixerLevels levels(&chip);
  levels.setLevels(0, 0x6F, 0xB0);
  levels.setLevels(4, 0xFF, 0xE0);
  levels.setLevels(4, 0x20, 0x61);
  using Write = std::pair<std::uint8_t, std::uint8_t>;
  // 0x6F and 0xB0 keep their high nibbles, 6 and B, as 0x6B. For channel 4 the larger side's top
  // three bits are written: 0xFF gives 7, and 0x61 (over 0x20) gives 3.
  EXPECT_EQ(chip.writes, (std::vector<Write>{{0x22, 0x6B}, {0x0A, 7}, {0x0A, 3}}));
}

TEST(MixerLevels, SpeakerRowHasNoRegister) {
  FakeRegisters chip;
  MixerLevels levels(&chip);
  std::uint8_t left = 9, right = 9;
  // This row reports failure and zeroes both outputs without touching a register.
  EXPECT_FALSE(levels.getLevels(MixerLevels::kSpeaker, left, right));
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 0);
  levels.setLevels(MixerLevels::kSpeaker, 0xFF, 0xFF);
  EXPECT_EQ(chip.reads, 0);
  EXPECT_TRUE(chip.writes.empty());
}

TEST(MixerLevels, WithoutAMixerNothingIsTouched) {
  MixerLevels levels(nullptr);
  std::uint8_t left = 9, right = 8;
  EXPECT_FALSE(levels.getLevels(0, left, right));
  // Without a mixer the outputs keep their old values, unlike the speaker row, which zeroes them.
  EXPECT_EQ(left, 9);
  EXPECT_EQ(right, 8);
  levels.setLevels(0, 0x10, 0x10);  // nothing to crash on, nothing written
}

}  // namespace
}  // namespace pellorin
