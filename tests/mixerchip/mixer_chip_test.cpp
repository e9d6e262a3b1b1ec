// The selector layer against the virtual PC's Sound Blaster Pro mixer chip: ports, the
// register each operation changes, the read-back rule of the chip and the level wrap.
#include <gtest/gtest.h>

#include <vector>

#include "mixerchip/mixer_chip.h"
#include "pc/devices/sound/sound_blaster_mixer.h"
#include "pc/machine.h"
#include "pc/standard_pc.h"

namespace mixerchip {
namespace {

using pc::SoundBlasterMixer;

// Each test gets a fast-clock standard PC with the mixer chip at the given base and a layer
// initialised for the Pro mixer there; chip gives direct register access for checks.
class MixerChipTest : public ::testing::Test {
 protected:
  explicit MixerChipTest(std::uint16_t base = 0x220) : machine(settings(base)), layer(machine) {
    pc::installStandardPc(machine);
    chip = machine.find<SoundBlasterMixer>();
    layer.initialise(kSoundBlasterProMixer, base);
  }
  static pc::Settings settings(std::uint16_t base) {
    pc::Settings s;
    s.clock = pc::ClockMode::fast;
    s.sound = "none";
    s.soundBlasterBase = base;
    return s;
  }
  // Puts a value into a chip register as another program would.
  void poke(std::uint8_t index, std::uint8_t value) {
    // The address port takes the register index and the next port its value, here at the 0x220
    // base.
    machine.out8(0x224, index);
    machine.out8(0x225, value);
  }
  // The values the layer wrote to the data port during `action`.
  template <class Action>
  std::vector<std::uint8_t> dataWrites(Action action) {
    // Only writes to the data port, one above the layer's address port, are returned; index writes
    // and reads are left out.
    pc::PortRecorder recorder;
    machine.ports().attachRecorder(&recorder);
    action();
    machine.ports().attachRecorder(nullptr);
    return recorder.writtenTo(layer.addressPort() + 1);
  }

  pc::Machine machine;
  MixerChip layer;
  SoundBlasterMixer* chip = nullptr;
};

// Only the Pro kind at base 0x220 or 0x240 is taken, giving address port base + 4; any other kind
// or base leaves kNoMixer and port 0.
TEST_F(MixerChipTest, InitialiseTakesAProAt220Or240Only) {
  EXPECT_EQ(layer.kind(), kSoundBlasterProMixer);
  EXPECT_EQ(layer.addressPort(), 0x224);
  layer.initialise(kSoundBlasterProMixer, 0x240);
  EXPECT_EQ(layer.addressPort(), 0x244);
  for (auto [kind, base] : {std::pair{1, 0x230}, std::pair{0, 0x220}, std::pair{2, 0x220}}) {
    layer.initialise(static_cast<std::uint8_t>(kind), static_cast<std::uint16_t>(base));
    EXPECT_EQ(layer.kind(), kNoMixer);
    EXPECT_EQ(layer.addressPort(), 0);
  }
}

TEST_F(MixerChipTest, WithoutAMixerNothingIsTouchedAndEveryGetIsZero) {
  // Base 0x230 is refused, so no operation from 0 to 12 may touch a port, and the master register
  // keeps its power-on 0xFF.
  layer.initialise(kSoundBlasterProMixer, 0x230);
  pc::PortRecorder recorder;
  machine.ports().attachRecorder(&recorder);
  for (int op = 0; op <= 12; ++op) {
    layer.set(static_cast<std::uint8_t>(op | kBothChannels), 0);
    EXPECT_EQ(layer.get(static_cast<std::uint8_t>(op | kLeftChannel)), 0) << op;
  }
  machine.ports().attachRecorder(nullptr);
  EXPECT_TRUE(recorder.accesses().empty());
  EXPECT_EQ(chip->reg(SoundBlasterMixer::kMaster), 0xFF);
}

TEST_F(MixerChipTest, OperationsAbove11AreIgnoredWithOrWithoutFlags) {
  // Flag bits 0x40 and 0x80 do not bring operation 12 or 63 into range.
  for (std::uint8_t selector : {12, 12 | 0x40, 12 | 0xC0, 63}) {
    EXPECT_TRUE(dataWrites([&] { layer.set(selector, 3); }).empty());
    EXPECT_EQ(layer.get(selector), 0);
  }
}

TEST_F(MixerChipTest, LevelWriteByChannelFlags) {
  struct Case {
    std::uint8_t flags;
    std::uint8_t written;
  };
  // On a preset 0x99, flag 0x40 sets only the high half to F, 0x80 only the low half, and no flag
  // or both flags set both halves.
  for (Case c : {Case{0x40, 0xF9}, Case{0x80, 0x9F}, Case{0x00, 0xFF}, Case{0xC0, 0xFF}}) {
    poke(SoundBlasterMixer::kMaster, 0x99);
    EXPECT_EQ(dataWrites([&] { layer.set(kMasterVolume | c.flags, 15); }), std::vector<std::uint8_t>{c.written}) << int(c.flags);
  }
}

TEST_F(MixerChipTest, LevelReadByChannelFlags) {
  poke(SoundBlasterMixer::kMaster, 0xF1);
  // 0xF1 holds 15 in the high half and 1 in the low; both channels read as the average (15 + 1) /
  // 2 = 8, and no flag reads like the left channel.
  EXPECT_EQ(layer.get(kMasterVolume | kBothChannels), 8);
  EXPECT_EQ(layer.get(kMasterVolume | kRightChannel), 1);
  EXPECT_EQ(layer.get(kMasterVolume | kLeftChannel), 15);
  EXPECT_EQ(layer.get(kMasterVolume), 15);
}

TEST_F(MixerChipTest, EachLevelOperationReachesItsRegister) {
  struct Case {
    std::uint8_t operation;
    std::uint8_t reg;
  };
  for (Case c : {Case{kMasterVolume, 0x22}, Case{kVoiceVolume, 0x04}, Case{kFmVolume, 0x26}, Case{kLineVolume, 0x2E}}) {
    poke(c.reg, 0x11);
    layer.set(c.operation | kLeftChannel, 9);
    EXPECT_EQ(chip->reg(c.reg), 0x91) << int(c.operation);
    EXPECT_EQ(layer.get(c.operation | kLeftChannel), 9);
    EXPECT_EQ(layer.get(c.operation | kRightChannel), 1);
  }
}

// The chip keeps three bits of each half and reads the lowest as 1; values wrap modulo 16.
TEST_F(MixerChipTest, LevelsReadBackOddAndWrapModulo16) {
  struct Case {
    std::uint8_t value;
    std::uint16_t readBack;
  };
  // 0xFE wraps to 14 and reads as 15; 17 and 0xF0 wrap to 1 and 0, and both read 1.
  for (Case c : {Case{0, 1}, Case{8, 9}, Case{14, 15}, Case{15, 15}, Case{17, 1}, Case{0xFE, 15}, Case{0xF0, 1}}) {
    layer.set(kVoiceVolume | kRightChannel, c.value);
    EXPECT_EQ(layer.get(kVoiceVolume | kRightChannel), c.readBack) << int(c.value);
  }
}

TEST_F(MixerChipTest, CdIgnoresTheFlags) {
  poke(SoundBlasterMixer::kCd, 0xF1);
  // CD reads the two halves averaged and writes both halves whatever the flags, so 5 becomes 0x55.
  EXPECT_EQ(layer.get(kCdVolume | kLeftChannel), 8);
  EXPECT_EQ(layer.get(kCdVolume | kRightChannel), 8);
  EXPECT_EQ(dataWrites([&] { layer.set(kCdVolume | kRightChannel, 5); }), std::vector<std::uint8_t>{0x55});
}

TEST_F(MixerChipTest, MicrophoneHalvesTheValueIntoBothHalvesAndDoublesOnRead) {
  // 15 halved is 7 in each half, 0x77, and reading doubles it back only to 14.
  EXPECT_EQ(dataWrites([&] { layer.set(kMicrophoneVolume | kLeftChannel, 15); }), std::vector<std::uint8_t>{0x77});
  EXPECT_EQ(layer.get(kMicrophoneVolume), 14);
}

TEST_F(MixerChipTest, SwitchesSetAndReadTheirBits) {
  poke(SoundBlasterMixer::kOutputControl, 0x00);
  // The stereo switch is bit 0x02 of the output register; a nonzero value such as 5 sets it and 0
  // clears it.
  layer.set(kStereoSwitch, 5);
  EXPECT_EQ(chip->reg(SoundBlasterMixer::kOutputControl), 0x02);
  EXPECT_EQ(layer.get(kStereoSwitch), 1);
  // The output filter works inversely on bit 0x20: 1 clears it, while 0 and 2 both set it.
  layer.set(kOutputFilter, 0);
  EXPECT_EQ(chip->reg(SoundBlasterMixer::kOutputControl), 0x22);
  EXPECT_EQ(layer.get(kOutputFilter), 0);
  layer.set(kOutputFilter, 1);
  EXPECT_EQ(chip->reg(SoundBlasterMixer::kOutputControl), 0x02);
  EXPECT_EQ(layer.get(kOutputFilter), 1);
  layer.set(kOutputFilter, 2);
  EXPECT_EQ(chip->reg(SoundBlasterMixer::kOutputControl), 0x22);
  layer.set(kStereoSwitch, 0);
  EXPECT_EQ(chip->reg(SoundBlasterMixer::kOutputControl), 0x20);
  EXPECT_EQ(layer.get(kStereoSwitch), 0);

  poke(SoundBlasterMixer::kInputControl, 0x07);
  // The input filter uses bit 0x20 of the input register the same way and leaves the low bits 0x07
  // alone.
  layer.set(kInputFilter, 0);
  EXPECT_EQ(chip->reg(SoundBlasterMixer::kInputControl), 0x27);
  EXPECT_EQ(layer.get(kInputFilter), 0);
  layer.set(kInputFilter, 1);
  EXPECT_EQ(chip->reg(SoundBlasterMixer::kInputControl), 0x07);
  EXPECT_EQ(layer.get(kInputFilter), 1);
}

TEST_F(MixerChipTest, RecordingSourceKeepsTheUpperBits) {
  struct Case {
    std::uint8_t value;
    std::uint8_t written;
    std::uint16_t readBack;
  };
  // Every written byte keeps the preset 0x20; bit 0x40 of the value survives the round trip, 0x80
  // is dropped, and 5 reads back as 3.
  for (Case c : {Case{2, 0x23, 2}, Case{0x42, 0x2B, 0x42}, Case{5, 0x27, 3}, Case{1, 0x21, 1}, Case{0x81, 0x21, 1}}) {
    poke(SoundBlasterMixer::kInputControl, 0x20);
    EXPECT_EQ(dataWrites([&] { layer.set(kRecordingSource, c.value); }), std::vector<std::uint8_t>{c.written}) << int(c.value);
    EXPECT_EQ(layer.get(kRecordingSource), c.readBack) << int(c.value);
  }
}

TEST_F(MixerChipTest, FmRoutingRewritesTheFmLevelAfterTheRoutingRegister) {
  poke(SoundBlasterMixer::kFm, 0x93);
  poke(SoundBlasterMixer::kFmControl, 0x9F);
  pc::PortRecorder recorder;
  machine.ports().attachRecorder(&recorder);
  layer.set(kFmRouting, 2);
  machine.ports().attachRecorder(nullptr);
  std::vector<std::pair<std::uint16_t, std::uint8_t>> seen;
  // Reads are logged as 0xEE so the list shows which accesses were writes.
  for (const pc::PortAccess& a : recorder.on(0x224, 2)) seen.emplace_back(a.port, a.write ? a.value : 0xEE);
  // The layer reads the FM level, reads then writes routing register 0x06 (0x9F becomes 0xDF), and
  // writes the saved level 0x93 back to 0x26.
  const std::vector<std::pair<std::uint16_t, std::uint8_t>> expected = {
      {0x224, 0x26}, {0x225, 0xEE}, {0x224, 0x06}, {0x225, 0xEE}, {0x224, 0x06}, {0x225, 0xDF}, {0x224, 0x26}, {0x225, 0x93}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(layer.get(kFmRouting), 2);
  EXPECT_EQ(chip->reg(SoundBlasterMixer::kFm), 0x93);
}

TEST_F(MixerChipTest, ResetWritesRegisterZeroAndGetReturnsTheSelector) {
  poke(SoundBlasterMixer::kMaster, 0x33);
  // Whatever value is given, a single 0 goes to the data port.
  EXPECT_EQ(dataWrites([&] { layer.set(kResetMixer, 9); }), std::vector<std::uint8_t>{0x00});
  EXPECT_EQ(chip->reg(SoundBlasterMixer::kMaster), 0xFF);  // the chip's power-on levels
  pc::PortRecorder recorder;
  machine.ports().attachRecorder(&recorder);
  // get of the reset operation touches no port and hands back the selector with its flags, so the
  // right-channel flag gives 0x80.
  EXPECT_EQ(layer.get(kResetMixer), 0);
  EXPECT_EQ(layer.get(kResetMixer | kRightChannel), 0x80);
  machine.ports().attachRecorder(nullptr);
  EXPECT_TRUE(recorder.accesses().empty());
}

// Another program changing the chip is seen at the next read: the layer keeps no copy.
TEST_F(MixerChipTest, ChangesByOthersShowAtTheNextRead) {
  layer.set(kLineVolume | kBothChannels, 5);
  poke(SoundBlasterMixer::kLine, 0xD3);
  EXPECT_EQ(layer.get(kLineVolume | kLeftChannel), 13);
  EXPECT_EQ(layer.get(kLineVolume | kRightChannel), 3);
}

class MixerChipAt240 : public MixerChipTest {
 protected:
  MixerChipAt240() : MixerChipTest(0x240) {}
};

TEST_F(MixerChipAt240, UsesPorts244And245) {
  // At base 0x240 the data port is 0x245; left 3 over the power-on 0xFF gives 0x3F.
  EXPECT_EQ(dataWrites([&] { layer.set(kMasterVolume | kLeftChannel, 3); }), std::vector<std::uint8_t>{0x3F});
  EXPECT_EQ(chip->reg(SoundBlasterMixer::kMaster), 0x3F);
  EXPECT_EQ(layer.get(kMasterVolume | kLeftChannel), 3);
}

}  // namespace
}  // namespace mixerchip
