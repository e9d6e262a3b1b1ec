// The Sound Blaster DSP and mixer chip as a program sees them through the ports.
#include <gtest/gtest.h>

#include "pc/devices/sound/sound_blaster_dsp.h"
#include "pc/devices/sound/sound_blaster_mixer.h"
#include "pc/devices/sound/sound_hardware.h"
#include "pc/sound/box_renderer.h"

namespace pc {
namespace {

// Drives the Sound Blaster DSP and mixer only through I/O ports at base 0x220 and the DMA
// controller's ports. It then checks the level changes the DSP's two sources leave on the sound
// timeline and the times its interrupt line is raised. Card builds a machine, timeline, DMA
// controller, optional mixer and DSP, and records each raise time and counts each lower. Tests
// reset the DSP through Card::reset before sending commands. Transfers read from kBuffer, so a
// test fills memory and calls programDma before the DSP command that starts a block.
constexpr std::uint16_t kBase = 0x220;
constexpr std::uint32_t kBuffer = 0x20000;

// A card on a machine of its own, without the periodic renderer, so the timeline keeps every
// level change for the test to read.
struct Card {
  // The version is the major byte then the minor byte, so 0x0302 is 3.2. Without a mixer the DSP
  // gets a null mixer pointer, and no source is connected to a voice input.
  explicit Card(std::uint16_t version = 0x0302, bool withMixer = true) {
    if (withMixer) mixer = std::make_unique<SoundBlasterMixer>(machine, timeline, kBase);
    DspConfig config;
    config.version = version;
    dsp = std::make_unique<SoundBlasterDsp>(machine, timeline, dma, mixer.get(), config,
                                            IrqLine{[this] { raises.push_back(machine.now()); }, [this] { ++lowers; }});
    // Both DSP sides feed the mixer's voice input, so the voice register scales the card's output,
    // as the master and voice test relies on.
    if (mixer) {
      mixer->connect(dsp->leftSource(), SoundBlasterMixer::Input::voice);
      mixer->connect(dsp->rightSource(), SoundBlasterMixer::Input::voice);
    }
    // Every DMA access first brings the timeline up to the machine's present.
    dma.setAccessHook([this] { timeline.sync(machine.now()); });
  }

  // Polls bit 7 of the write-status port at most 100 times, then writes the byte whether or not it
  // cleared, so a busy bit that never clears cannot hang a test.
  void write(std::uint8_t value) {
    for (int i = 0; i < 100 && (machine.in8(kBase + 0x0C) & 0x80); ++i) {
    }
    machine.out8(kBase + 0x0C, value);
  }
  void write(std::initializer_list<std::uint8_t> bytes) {
    for (auto b : bytes) write(b);
  }
  // Bit 7 of the read-status port at base+0x0E says a byte waits at base+0x0A. After 100 polls
  // without it the answer is empty, which reset() counts as failure.
  std::optional<std::uint8_t> read() {
    for (int i = 0; i < 100; ++i)
      if (machine.in8(kBase + 0x0E) & 0x80) return machine.in8(kBase + 0x0A);
    return std::nullopt;
  }
  // A reset is a 1 then a 0 at base+6, and it succeeds only when the single byte read back
  // afterwards is 0xAA.
  bool reset() {
    machine.out8(kBase + 0x06, 1);
    machine.out8(kBase + 0x06, 0);
    auto answer = read();
    return answer && *answer == 0xAA;
  }
  // A mixer register index is written to base+4, and its value is then written or read at base+5.
  void mixerWrite(std::uint8_t reg, std::uint8_t value) {
    machine.out8(kBase + 4, reg);
    machine.out8(kBase + 5, value);
  }
  std::uint8_t mixerRead(std::uint8_t reg) {
    machine.out8(kBase + 4, reg);
    return machine.in8(kBase + 5);
  }
  // DMA channel 1, auto-initialise over `length` bytes at kBuffer.
  void programDma(std::uint16_t length, std::uint8_t mode = 0x58) {
    // Channel 1 is masked (4 | 1 at 0x0A) while it is programmed and unmasked by the final write
    // of 1. Writing 0x0C clears the byte flip-flop, so address and count go low byte first.
    machine.out8(0x0A, 5);
    machine.out8(0x0C, 0);
    // In the 8237 mode layout the default 0x58 is single mode, auto-initialise, memory read. The
    // channel number is ORed in.
    machine.out8(0x0B, static_cast<std::uint8_t>(mode | 1));
    machine.out8(0x02, kBuffer & 0xFF);
    machine.out8(0x02, (kBuffer >> 8) & 0xFF);
    // 0x83 takes channel 1's page, the address bits above 16: kBuffer 0x20000 gives address bytes
    // 0x00, 0x00 and page 0x02.
    machine.out8(0x83, kBuffer >> 16);
    // The count register holds length minus one. programDma(3500) writes 3499, the value the
    // single-cycle test counts down from.
    machine.out8(0x03, (length - 1) & 0xFF);
    machine.out8(0x03, (length - 1) >> 8);
    machine.out8(0x0A, 1);
  }
  // Syncs first so that changes due by now are pending, then copies them out of the track.
  std::vector<LevelChange> changes(SoundSourceId source) {
    timeline.sync(machine.now());
    auto pending = timeline.sources()[source].level.pending();
    return {pending.begin(), pending.end()};
  }

  Machine machine;
  SoundTimeline timeline{machine};
  DmaController dma{machine};
  std::unique_ptr<SoundBlasterMixer> mixer;
  std::unique_ptr<SoundBlasterDsp> dsp;
  std::vector<Ticks> raises;
  int lowers = 0;
};

// Maps an unsigned byte centred on 128 to the 16-bit level scale: 0 gives -32768, 128 gives 0 and
// 255 gives 32512.
std::int32_t byteLevel(int b) { return (b - 128) * 256; }

TEST(SoundBlasterDsp, ResetHandshakeAnswersAaOnlyAfterTheResetEnds) {
  Card card;
  card.machine.out8(kBase + 6, 1);
  EXPECT_EQ(card.machine.in8(kBase + 0x0E) & 0x80, 0);  // held in reset: nothing to read
  card.machine.out8(kBase + 6, 0);
  EXPECT_EQ(card.machine.in8(kBase + 0x0E) & 0x80, 0);  // not ready straight away
  auto answer = card.read();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, 0xAA);
  EXPECT_EQ(card.machine.in8(kBase + 0x0E) & 0x80, 0);  // one answer only
}

// A card kind, a version setting where 0 leaves the kind's own version, and the bytes the E1 query
// must return. The last case shows a nonzero setting overriding the Pro's 3.2 with 4.0.
struct VersionCase {
  SoundCardKind kind;
  std::uint16_t setting;
  std::uint8_t major;
  std::uint8_t minor;
};

class DspVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(DspVersion, VersionQueryAnswersMajorThenMinor) {
  Settings settings;
  settings.soundCard = GetParam().kind;
  settings.dspVersion = GetParam().setting;
  Machine machine(settings);
  installSoundHardware(machine, IrqLine{});
  machine.out8(kBase + 6, 1);
  machine.out8(kBase + 6, 0);
  // After 100 microseconds the reset answer already waits, so the data port is read without
  // polling.
  machine.advanceBy(microseconds(100));
  ASSERT_EQ(machine.in8(kBase + 0x0A), 0xAA);
  // Command 0xE1 queues two bytes, which are read one after the other from the same data port.
  machine.out8(kBase + 0x0C, 0xE1);
  machine.advanceBy(microseconds(10));
  EXPECT_NE(machine.in8(kBase + 0x0E) & 0x80, 0);
  EXPECT_EQ(machine.in8(kBase + 0x0A), GetParam().major);
  EXPECT_EQ(machine.in8(kBase + 0x0A), GetParam().minor);
}

INSTANTIATE_TEST_SUITE_P(CardKinds, DspVersion,
                         ::testing::Values(VersionCase{SoundCardKind::soundBlasterPro, 0, 3, 2},
                                           VersionCase{SoundCardKind::soundBlaster20, 0, 2, 1},
                                           VersionCase{SoundCardKind::soundBlaster16, 0, 4, 5},
                                           VersionCase{SoundCardKind::soundBlasterPro, 0x0400, 4, 0}));

TEST(SoundBlasterDsp, NoCardMeansEmptyPorts) {
  Settings settings;
  settings.soundCard = SoundCardKind::none;
  Machine machine(settings);
  SoundHardware hw = installSoundHardware(machine, IrqLine{});
  EXPECT_EQ(hw.dsp, nullptr);
  machine.out8(kBase + 6, 1);
  machine.out8(kBase + 6, 0);
  machine.advanceBy(microseconds(100));
  // With no card every Sound Blaster port, mixer ones included, reads 0xFF.
  for (std::uint16_t offset : {0x04, 0x05, 0x06, 0x0A, 0x0C, 0x0E}) EXPECT_EQ(machine.in8(kBase + offset), 0xFF) << offset;
  EXPECT_EQ(machine.in8(0x388) & 0xE0, 0);  // the Adlib chip is still there
}

TEST(SoundBlasterDsp, DirectOutputSetsBothSidesAtTheDataByteAndTheSpeakerSwitchMutes) {
  Card card;
  ASSERT_TRUE(card.reset());
  // 0xD1 turns the speaker on. Each 0x10 takes one data byte, which becomes the level of both
  // sides at the time the byte is written.
  card.write({0xD1, 0x10, 0x00});
  const Ticks first = card.machine.now();
  card.write({0x10, 0xFF});
  const Ticks second = card.machine.now();
  auto left = card.changes(card.dsp->leftSource());
  auto right = card.changes(card.dsp->rightSource());
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].time, first);
  EXPECT_EQ(left[0].level, byteLevel(0));
  EXPECT_EQ(left[1].time, second);
  EXPECT_EQ(left[1].level, byteLevel(255));
  EXPECT_EQ(right.size(), 2u);

  // 0xD3 mutes, so the level stays 0 through the next direct byte. 0xD1 then restores the last
  // byte written, 0x20.
  card.write(0xD3);
  EXPECT_EQ(card.timeline.level(card.dsp->leftSource()), 0);
  card.write({0x10, 0x20});
  EXPECT_EQ(card.timeline.level(card.dsp->leftSource()), 0);
  card.write(0xD1);
  EXPECT_EQ(card.timeline.level(card.dsp->leftSource()), byteLevel(0x20));
}

TEST(SoundBlasterDsp, DirectOutputMakesTheWriteStatusBusyForAMoment) {
  Card card;
  ASSERT_TRUE(card.reset());
  // Written without write()'s polling, so bit 7 of base+0x0C is seen set until kByteProcessing has
  // passed.
  card.machine.out8(kBase + 0x0C, 0x10);
  EXPECT_NE(card.machine.in8(kBase + 0x0C) & 0x80, 0);
  card.machine.advanceBy(SoundBlasterDsp::kByteProcessing);
  EXPECT_EQ(card.machine.in8(kBase + 0x0C) & 0x80, 0);
}

TEST(SoundBlasterDsp, TimeConstantSetsTheByteRateOfATransfer) {
  Card card;
  ASSERT_TRUE(card.reset());
  for (int i = 0; i < 16; ++i) card.machine.memory().write8(kBuffer + i, static_cast<std::uint8_t>(i * 16));
  card.programDma(16);
  // 0x40 sets the time constant, giving a byte period of 256 - 233 = 23 microseconds. 0x14 plays a
  // single-cycle block whose length minus one follows low byte first: 15 and 0 for the 16 bytes.
  card.write({0xD1, 0x40, 233, 0x14, 15, 0});  // 1,000,000 / (256 - 233) = 43478 bytes per second
  const Ticks start = card.machine.now();
  card.machine.advanceBy(milliseconds(1));
  auto levels = card.changes(card.dsp->leftSource());
  ASSERT_EQ(levels.size(), 16u);
  for (std::size_t i = 0; i < levels.size(); ++i) {
    EXPECT_EQ(levels[i].time, start + static_cast<Ticks>(i) * microseconds(23)) << i;
    EXPECT_EQ(levels[i].level, byteLevel(static_cast<int>(i) * 16)) << i;
  }
}

TEST(SoundBlasterDsp, SingleCycleBlockRaisesTheIrqWhenItsLastByteHasPlayed) {
  Card card;
  ASSERT_TRUE(card.reset());
  card.programDma(3500);
  // Time constant 211 gives 45 microseconds a byte, and 99, 0 asks for 100 bytes, so the raise
  // lands 4500 microseconds after the start.
  card.write({0xD1, 0x40, 211, 0x14, 99, 0});  // 100 bytes of 45 us
  const Ticks start = card.machine.now();
  card.machine.advanceBy(milliseconds(10));
  ASSERT_EQ(card.raises.size(), 1u);
  EXPECT_EQ(card.raises[0], start + 100 * microseconds(45));
  EXPECT_FALSE(card.dsp->playing());
  // The DMA count falls by one per byte played, from 3499 to 3399.
  EXPECT_EQ(card.dma.currentCount(1), 3499 - 100);
  const int lowered = card.lowers;
  // Reading the read-status port acknowledges the interrupt and lowers the line exactly once.
  card.machine.in8(kBase + 0x0E);  // acknowledge
  EXPECT_EQ(card.lowers, lowered + 1);
}

TEST(SoundBlasterDsp, HighSpeedBlocksIgnoreCommandsUntilTheyEndAndAutoInitRepeats) {
  Card card;
  ASSERT_TRUE(card.reset());
  card.programDma(3500);
  // 0x48 sets a 20-byte block and 0x91 starts it at high speed. While it runs the write status
  // stays busy and commands are dropped, so the 0xD3 below leaves the speaker on.
  card.write({0xD1, 0x40, 233, 0x48, 19, 0, 0x91});  // 20 bytes of 23 us, high speed
  const Ticks start = card.machine.now();
  EXPECT_TRUE(card.dsp->highSpeed());
  EXPECT_NE(card.machine.in8(kBase + 0x0C) & 0x80, 0);
  card.machine.out8(kBase + 0x0C, 0xD3);  // not heard
  EXPECT_TRUE(card.dsp->speakerOn());
  card.machine.advanceBy(milliseconds(1));
  ASSERT_EQ(card.raises.size(), 1u);
  EXPECT_EQ(card.raises[0], start + 20 * microseconds(23));
  EXPECT_FALSE(card.dsp->playing());

  // 0x1C starts auto-initialise blocks of 10 bytes. Over 35 byte periods three blocks end, which
  // makes four raises in all.
  card.write({0x48, 9, 0, 0x1C});  // auto-initialise, 10-byte blocks
  const Ticks autoStart = card.machine.now();
  card.machine.advanceBy(microseconds(23 * 35));
  ASSERT_EQ(card.raises.size(), 4u);
  for (int block = 1; block <= 3; ++block) EXPECT_EQ(card.raises[block], autoStart + block * 10 * microseconds(23));
  // After 0xDA the running fourth block still ends at byte 40, giving the fifth raise, and then
  // playback stops.
  card.write(0xDA);  // leave auto-initialise after this block
  card.machine.advanceBy(microseconds(23 * 30));
  EXPECT_EQ(card.raises.size(), 5u);
  EXPECT_FALSE(card.dsp->playing());
}

TEST(SoundBlasterDsp, ProStereoAlternatesLeftAndRightWhileTheMixerSwitchIsOn) {
  Card card;
  ASSERT_TRUE(card.reset());
  const std::uint8_t bytes[] = {0x10, 0xF0, 0x20, 0xE0};
  for (int i = 0; i < 4; ++i) card.machine.memory().write8(kBuffer + i, bytes[i]);
  card.programDma(4);
  // With the stereo bit set, bytes 0 and 2 go left and bytes 1 and 3 go right, two changes per
  // side.
  card.mixerWrite(SoundBlasterMixer::kOutputControl, SoundBlasterMixer::kStereoBit);
  card.write({0xD1, 0x40, 233, 0x14, 3, 0});
  card.machine.advanceBy(milliseconds(1));
  auto left = card.changes(card.dsp->leftSource());
  auto right = card.changes(card.dsp->rightSource());
  ASSERT_EQ(left.size(), 2u);
  ASSERT_EQ(right.size(), 2u);
  EXPECT_EQ(left[0].level, byteLevel(0x10));
  EXPECT_EQ(left[1].level, byteLevel(0x20));
  EXPECT_EQ(right[0].level, byteLevel(0xF0));
  EXPECT_EQ(right[1].level, byteLevel(0xE0));
}

TEST(SoundBlasterDsp, Dsp4StereoTransferTakesTheTimeConstantAsFrameRate) {
  Card card(0x0405);
  ASSERT_TRUE(card.reset());
  card.programDma(3500);
  // On DSP 4.05, 0xC6 with mode byte 0x20 plays 20 bytes as 10 stereo frames. Time constant 156
  // gives 100 microseconds a frame, so each block lasts 1 ms and 2.5 ms holds two raises.
  card.write({0x40, 156, 0xC6, 0x20, 19, 0});  // 10 stereo frames at 10 kHz, auto-initialise
  const Ticks start = card.machine.now();
  card.machine.advanceBy(microseconds(2500));
  ASSERT_EQ(card.raises.size(), 2u);
  EXPECT_EQ(card.raises[0], start + milliseconds(1));
  // After 0xDA the block in progress ends with the third raise, and no fourth follows.
  card.write(0xDA);
  card.machine.advanceBy(milliseconds(2));
  EXPECT_EQ(card.raises.size(), 3u);
  EXPECT_FALSE(card.dsp->playing());
}

TEST(SoundBlasterDsp, MaskedChannelHoldsTheTransferBack) {
  Card card;
  ASSERT_TRUE(card.reset());
  card.programDma(3500);
  card.machine.out8(0x0A, 5);  // mask channel 1
  // Ten bytes of 45 microseconds each; nothing plays and no interrupt comes while the channel
  // stays masked.
  card.write({0x40, 211, 0x14, 9, 0});
  card.machine.advanceBy(milliseconds(2));
  EXPECT_TRUE(card.raises.empty());
  card.machine.out8(0x0A, 1);
  const Ticks unmasked = card.machine.now();
  card.machine.advanceBy(milliseconds(2));
  ASSERT_EQ(card.raises.size(), 1u);
  // The window is one byte period wide, so the check does not depend on where the byte clock
  // stands when the mask lifts.
  EXPECT_GE(card.raises[0], unmasked + 9 * microseconds(45));
  EXPECT_LE(card.raises[0], unmasked + 10 * microseconds(45));
}

struct ReadBack {
  std::uint8_t reg;
  std::uint8_t written;
  std::uint8_t read;
};

TEST(SoundBlasterMixer, KeepsTheUpperThreeBitsOfEachLevelHalfAndReadsTheLowestAsOne) {
  Card card;
  // Each half of a stereo level keeps its upper three bits and reads its lowest as one, so 0x00
  // reads 0x11 and 0xA6 reads 0xB7. The microphone reads back only its low nibble, and both
  // control registers read back as written.
  const ReadBack cases[] = {
      {SoundBlasterMixer::kMaster, 0xF3, 0xF3}, {SoundBlasterMixer::kMaster, 0x00, 0x11},
      {SoundBlasterMixer::kVoice, 0xA6, 0xB7},  {SoundBlasterMixer::kFm, 0x5B, 0x5B},
      {SoundBlasterMixer::kCd, 0x80, 0x91},     {SoundBlasterMixer::kLine, 0xEE, 0xFF},
      {SoundBlasterMixer::kMicrophone, 0x77, 0x07}, {SoundBlasterMixer::kOutputControl, 0x22, 0x22},
      {SoundBlasterMixer::kInputControl, 0x2B, 0x2B},
  };
  for (const auto& c : cases) {
    card.mixerWrite(c.reg, c.written);
    EXPECT_EQ(card.mixerRead(c.reg), c.read) << std::hex << int{c.reg} << " <- " << int{c.written};
  }
  // A write to the reset register sets master back to 0xFF and clears output control, stereo bit
  // included.
  card.mixerWrite(SoundBlasterMixer::kReset, 0);
  EXPECT_EQ(card.mixerRead(SoundBlasterMixer::kMaster), 0xFF);
  EXPECT_EQ(card.mixerRead(SoundBlasterMixer::kOutputControl), 0x00);
}

TEST(SoundBlasterMixer, MasterAndVoiceLevelsScaleEachSideOfTheCard) {
  Card card;
  ASSERT_TRUE(card.reset());
  card.mixerWrite(SoundBlasterMixer::kMaster, 0xF0);  // right at the bottom: off
  card.mixerWrite(SoundBlasterMixer::kVoice, 0xBF);   // left two steps down: -8 dB
  card.write({0xD1, 0x10, 0xFF});
  // At 1000 Hz, 2 ms gives two frames; frames[1] covers the second millisecond, after the byte was
  // written.
  BoxRenderer renderer(1000);
  std::vector<StereoFrame> frames;
  card.machine.advanceBy(milliseconds(2));
  card.timeline.sync(card.machine.now());
  renderer.render(card.timeline, card.machine.now(), frames);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1].right, 0);
  // The left side is byte 255's level, 32512, scaled by the voice gain 26090 over kUnityGain in
  // 64-bit arithmetic before narrowing.
  EXPECT_EQ(frames[1].left, static_cast<std::int16_t>(std::int64_t{byteLevel(255)} * 26090 / kUnityGain));
}

}  // namespace
}  // namespace pc
