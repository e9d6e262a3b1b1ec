// What devices 1 to 7 send through the ports, checked against the bus recorder.
#include <gtest/gtest.h>

#include "brellix/mixer/frame_reduction.h"
#include "brellix/output/pc_speaker_device.h"
#include "brellix/output/sound_blaster_card.h"
#include "brellix/output/sound_blaster_pro_device.h"
#include "soundblaster/irq_vectors.h"
#include "device_rig.h"

namespace brellix::testing {
namespace {

using pc::PortAccess;

// Keeps the writes to any of the listed ports in the order they happened, so the interleaving
// across ports can be checked, which the one-port rig.written cannot show.
std::vector<std::pair<std::uint16_t, std::uint8_t>> writes(const pc::PortRecorder& r, std::initializer_list<std::uint16_t> ports) {
  std::vector<std::pair<std::uint16_t, std::uint8_t>> out;
  for (const PortAccess& a : r.accesses())
    if (a.write && std::find(ports.begin(), ports.end(), a.port) != ports.end()) out.emplace_back(a.port, a.value);
  return out;
}

TEST(AdlibDevice, ResetsEveryRegisterThenSetsUpTheSampleVoiceInOrderWithTheChipDelays) {
  DeviceRig rig;
  auto adlib = makeAdlibDevice(rig.services);
  ASSERT_EQ(adlib->name(), "Adlib");
  rig.record();
  adlib->start(12000);
  const auto addresses = rig.written(0x388);
  const auto data = rig.written(0x389);
  // 264 is 255 reset writes, one to each register from 1 to 255 with value 0, followed by 9 setup
  // writes.
  ASSERT_EQ(addresses.size(), 255u + 9u);
  for (int r = 1; r <= 255; ++r) {
    EXPECT_EQ(addresses[r - 1], r);
    EXPECT_EQ(data[r - 1], 0);
  }
  // What follows the reset, with register and value side by side.
  const std::vector<std::uint8_t> setupRegisters(addresses.begin() + 255, addresses.end());
  const std::vector<std::uint8_t> setupValues(data.begin() + 255, data.end());
  EXPECT_EQ(setupRegisters, (std::vector<std::uint8_t>{0x01, 0xC0, 0x23, 0x43, 0x63, 0x83, 0xE3, 0xA0, 0xB0}));
  EXPECT_EQ(setupValues, (std::vector<std::uint8_t>{0x20, 0x01, 0x27, 0x00, 0xFF, 0x0F, 0x02, 0x0C, 0x3F}));
  // Six reads of the address port after each address, 35 of the data port after each value.
  std::size_t addressReads = 0, dataReads = 0;
  for (const PortAccess& a : rig.recorder.accesses()) {
    if (!a.write && a.port == 0x388) ++addressReads;
    if (!a.write && a.port == 0x389) ++dataReads;
  }
  // Both counts use 264, so the reads follow the reset writes as well as the setup ones.
  EXPECT_EQ(addressReads, 6u * 264);
  EXPECT_EQ(dataReads, 35u * 264);
  // 1,193,182 / 12,000 is about 99.4, so the timer divisor is the whole number 99.
  EXPECT_EQ(rig.timer.divisor(), 99);
  // The emulated chip holds the last setup value, so the writes reached the chip and not just the
  // bus.
  EXPECT_EQ(rig.hardware.opl->reg(0xB0), 0x3F);
}

TEST(AdlibDevice, OutputSetsTheCarrierLevelFromTheTopFiveBitsAndUnderrunWritesNothing) {
  DeviceRig rig;
  auto adlib = makeAdlibDevice(rig.services);
  rig.fetch.setDevice(adlib.get());
  // Three frames whose mono bytes are 128, 0 and 255.
  rig.blocks.add({monoFrame(128), monoFrame(0), monoFrame(255)}, 12052);
  adlib->start(12000);
  // Recording starts after start(), so only the writes made at interrupt time are seen.
  rig.record();
  pc::Registers regs;
  for (int i = 0; i < 4; ++i) adlib->timerInterrupt(regs);
  // Each value is the mono byte shifted right by three: 128 gives 16, 0 gives 0, and 255 gives 31.
  // The fourth interrupt finds no frame and writes nothing, and each write selects register 0x43
  // first.
  EXPECT_EQ(rig.written(0x389), (std::vector<std::uint8_t>{16, 0, 31}));
  EXPECT_EQ(rig.written(0x388), (std::vector<std::uint8_t>{0x43, 0x43, 0x43}));
  rig.recorder.clear();
  adlib->stop();
  // Stop writes 255 values to the data port, the same count as the reset in start.
  EXPECT_EQ(rig.written(0x389).size(), 255u);
}

// The levels fit 64 - mono / 4: 127 / 4 = 31 gives 33, 128 / 4 = 32 gives 32, and 255 / 4 = 63
// gives 1.
TEST(PcSpeakerDevice, LevelCurveAndPulseTable) {
  EXPECT_EQ(pcSpeakerLevel(0), 64);
  EXPECT_EQ(pcSpeakerLevel(127), 33);
  EXPECT_EQ(pcSpeakerLevel(128), 32);
  EXPECT_EQ(pcSpeakerLevel(255), 1);
  // A louder mono byte never gets a higher level than the byte just below it.
  for (int i = 1; i < 256; ++i) EXPECT_LE(pcSpeakerLevel(static_cast<std::uint8_t>(i)), pcSpeakerLevel(static_cast<std::uint8_t>(i - 1)));
  // With divisor 99 the entries fit (level - 1) * 49 / 57 + 1, where 49 is 99 / 2. Entry 0 has
  // level 64: 63 * 49 = 3087, divided by 57 is 54, plus 1 is 55. Entry 128 gives 31 * 49 / 57 + 1
  // = 27, and entry 255 gives 1.
  const auto pulses = pcSpeakerPulseTable(99);
  EXPECT_EQ(pulses[0], 55);  // shorter than the sample period of 99 clocks
  EXPECT_EQ(pulses[128], 27);
  EXPECT_EQ(pulses[255], 1);
  // A large divisor keeps only the low byte of the pulse: (63 * 2000) mod 65536 / 57 + 1 = 1061.
  EXPECT_EQ(pcSpeakerPulseTable(4000)[0], 1061 & 0xFF);
}

TEST(PcSpeakerDevice, StartWritesAndOnePulsePerInterruptLaggingOneSample) {
  DeviceRig rig;
  auto speaker = makePcSpeakerDevice(rig.services);
  rig.fetch.setDevice(speaker.get());
  rig.record();
  speaker->start(12000);
  const std::uint8_t port61 = rig.recorder.on(0x61).front().value;  // read, gate and data set, written back
  // The 0x61 write sets the two low bits of the value read. Port 0x40 then takes the divisor 99 as
  // low byte, then high byte.
  EXPECT_EQ(writes(rig.recorder, {0x61, 0x42, 0x43, 0x40}),
            (std::vector<std::pair<std::uint16_t, std::uint8_t>>{{0x61, port61 | 0x03}, {0x43, 0xB6}, {0x43, 0xB0}, {0x43, 0x34},
                                                                {0x42, 0}, {0x42, 0}, {0x43, 0x90}, {0x43, 0x36},
                                                                {0x40, 99}, {0x40, 0}}));
  // Frames at the two ends of the table: pulses[0] is 55 and pulses[255] is 1.
  rig.blocks.add({monoFrame(0), monoFrame(255)}, 12052);
  rig.recorder.clear();
  pc::Registers regs;
  for (int i = 0; i < 4; ++i) speaker->timerInterrupt(regs);
  // Starts with 0, then each frame's pulse one interrupt late; an underrun repeats the last.
  EXPECT_EQ(rig.written(0x42), (std::vector<std::uint8_t>{0, 55, 1, 1}));
  rig.recorder.clear();
  speaker->stop();
  // Stop writes 0x61 once with the two low bits cleared, and the emulated speaker's control
  // register agrees.
  ASSERT_EQ(rig.written(0x61).size(), 1u);
  EXPECT_EQ(rig.written(0x61)[0] & 0x03, 0);
  EXPECT_EQ(rig.hardware.speaker->control() & 0x03, 0);
}

TEST(CovoxDevices, MonoWritesTheMonoByteAndStereoWritesLeftThenRightToTheSamePort) {
  DeviceRig rig;
  auto mono = makeCovoxMonoDevice(rig.services);
  auto stereo = makeCovoxStereoDevice(rig.services);
  EXPECT_EQ(mono->name(), "Covox Mono");
  EXPECT_EQ(stereo->name(), "Covox Stereo");
  MixFrame wide;
  wide.words[0] = 0x4000;   // left
  wide.words[1] = -0x2000;  // right
  // Both blocks are queued before either device runs. Through the shared fetch, the mono device
  // takes the first block and the stereo device the second.
  rig.blocks.add({monoFrame(200), MixFrame{}}, 12052);
  rig.blocks.add({wide, MixFrame{}}, 12052);
  pc::Registers regs;
  rig.record();
  rig.fetch.setDevice(mono.get());
  mono->start(12000);
  mono->timerInterrupt(regs);
  mono->timerInterrupt(regs);
  // monoFrame(200) comes back as 200, and the zero frame gives 128, the middle of the byte range.
  EXPECT_EQ(rig.written(0x378), (std::vector<std::uint8_t>{200, 128}));
  rig.recorder.clear();
  // The stereo device is never started, yet its interrupts take frames from the fetch all the
  // same.
  rig.fetch.setDevice(stereo.get());
  stereo->timerInterrupt(regs);
  stereo->timerInterrupt(regs);
  stereo->timerInterrupt(regs);  // underrun: nothing
  const StereoBytes expected = crossMixBytes(wide);
  // Each frame puts two bytes on the one port, left then right; the zero frame gives 128 on both
  // sides.
  EXPECT_EQ(rig.written(0x378), (std::vector<std::uint8_t>{expected.left, expected.right, 128, 128}));
  // Distinct sides make a left/right swap visible.
  EXPECT_NE(expected.left, expected.right);
}

TEST(SoundBlasterDevices, DirectOutputSendsTheCommandBeforeEverySampleAndCovoxTakesTheLeftSide) {
  DeviceRig rig;
  auto sb = makeSoundBlasterDevice(rig.services);
  auto covoxSb = makeCovoxSoundBlasterDevice(rig.services);
  EXPECT_EQ(sb->name(), "SoundBlaster");
  EXPECT_EQ(covoxSb->name(), "Covox+SoundBlaster");
  MixFrame wide;
  wide.words[0] = 0x4000;
  wide.words[1] = -0x2000;
  rig.blocks.add({monoFrame(10), monoFrame(250)}, 12052);
  rig.blocks.add({wide}, 12052);
  pc::Registers regs;
  rig.fetch.setDevice(sb.get());
  sb->start(12000);
  // Starting the device switches the DSP's speaker on.
  EXPECT_TRUE(rig.hardware.dsp->speakerOn());
  rig.record();
  sb->timerInterrupt(regs);
  sb->timerInterrupt(regs);
  // Each sample goes out as the 0x10 command followed by the mono byte.
  EXPECT_EQ(rig.written(0x22C), (std::vector<std::uint8_t>{0x10, 10, 0x10, 250}));
  // The DSP's left source holds the last sample at (250 - 128) * 256 = 31232, the same scale
  // monoFrame uses.
  EXPECT_EQ(rig.machine.find<pc::SoundTimeline>()->level(rig.hardware.dsp->leftSource()), (250 - 128) * 256);
  rig.recorder.clear();
  rig.fetch.setDevice(covoxSb.get());
  covoxSb->timerInterrupt(regs);
  const StereoBytes expected = crossMixBytes(wide);
  // Only the right byte goes to the DSP, after its command, while the left byte goes to port
  // 0x378.
  EXPECT_EQ(rig.written(0x22C), (std::vector<std::uint8_t>{0x10, expected.right}));
  EXPECT_EQ(rig.written(0x378), (std::vector<std::uint8_t>{expected.left}));
  covoxSb->stop();
  // covoxSb was never started, yet its stop turns off the speaker that sb switched on.
  EXPECT_FALSE(rig.hardware.dsp->speakerOn());
}

TEST(SoundBlasterCard, TimeConstantRounding) {
  DeviceRig rig;
  SoundBlasterCard card(rig.machine);
  card.init();
  ASSERT_TRUE(card.highSpeedCapable());
  card.setStereoFlag(true);
  // The stereo results fit 1,000,000 / (2 * rate) rounded to a whole divisor. For 12000: 1,000,000
  // / 24,000 is about 41.7, rounded to 42, and 1,000,000 / 42 / 2 = 11904. For 22050, held at
  // 21800: 1,000,000 / 43,600 is about 22.9, rounded to 23, which gives 21739.
  EXPECT_EQ(card.timeConstantRounding(22050), 21739);  // held at 21800 in stereo
  EXPECT_EQ(card.timeConstantRounding(3000), 4000);
  EXPECT_EQ(card.timeConstantRounding(12000), 11904);
  card.setStereoFlag(false);
  EXPECT_EQ(card.timeConstantRounding(44100), 45454);  // 500000 / 11 lies nearer than 500000 / 12
}

TEST(SoundBlasterCard, StartBlockSendsTheBlockSizeOnceThenOnlyTheHighSpeedCommand) {
  DeviceRig rig;
  SoundBlasterCard card(rig.machine);
  card.init();
  card.setStereoFlag(true);
  rig.record();
  card.startBlock(9, true);
  // A 9-frame block writes nothing to the DSP.
  EXPECT_TRUE(rig.written(0x22C).empty());
  card.startBlock(10, true);
  // 0x48, then the size 19 = 2 * 10 - 1 as low byte then high byte, then 0x91.
  EXPECT_EQ(rig.written(0x22C), (std::vector<std::uint8_t>{0x48, 19, 0, 0x91}));
  rig.machine.advanceBy(pc::milliseconds(2));  // the high-speed block has played out
  rig.recorder.clear();
  card.startBlock(10, true);
  // With the size already sent and the earlier block played out, only 0x91 is repeated.
  EXPECT_EQ(rig.written(0x22C), (std::vector<std::uint8_t>{0x91}));
}

TEST(SoundBlasterCard, SixteenBitCardAppliesTheTimeConstantAroundAnExitAndContinue) {
  pc::Settings settings;
  settings.soundCard = pc::SoundCardKind::soundBlaster16;
  DeviceRig rig(settings);
  SoundBlasterCard card(rig.machine);
  card.sixteenBitCardCheck();
  card.setStereoFlag(true);
  card.setRate(22050);
  // 256,000,000 / 22,222 is about 11,520, and 65,536 - 11,520 = 54,016, whose high byte is 211.
  EXPECT_EQ(card.pendingTimeConstant(), 211);  // 256000000 / 22222 from 65536
  rig.record();
  card.applyPendingTimeConstant();
  card.startBlock(10, true);
  card.startBlock(10, true);
  // 0x40 and 211 sit between 0xDA and 0x45, and the size bytes 19, 0 (2 * 10 - 1) appear only once
  // over the two startBlock calls.
  EXPECT_EQ(rig.written(0x22C), (std::vector<std::uint8_t>{0xDA, 0x40, 211, 0x45, 0xC6, 0x20, 19, 0, 0x45}));
}

TEST(TimerRounding, TheTimerDrivenDevicesRoundLikeTheTimer) {
  DeviceRig rig;
  for (auto make : {makePcSpeakerDevice, makeAdlibDevice, makeCovoxMonoDevice, makeCovoxStereoDevice, makeSoundBlasterDevice,
                    makeCovoxSoundBlasterDevice}) {
    auto device = make(rig.services);
    // The rate comes back from the whole timer divisor with the fraction dropped: 12000 gives
    // divisor 99, and 1,193,182 / 99 is about 12,052.3, kept as 12052. 44100 gives 27, and
    // 1,193,182 / 27 is about 44,191.9, kept as 44191.
    EXPECT_EQ(device->adjustRate(12000), 12052) << device->name();
    EXPECT_EQ(device->adjustRate(44100), 44191) << device->name();
    EXPECT_EQ(device->adjustRate(0), 88) << device->name();
  }
}

TEST(InterruptServices, UnmaskingIrq10ClearsItsBitOnTheSlaveAndTheCascadeOnTheMaster) {
  DeviceRig rig;
  rig.record();
  soundblaster::unmaskIrq(rig.machine, 10);
  EXPECT_EQ(writes(rig.recorder, {0x21, 0xA1}),
            (std::vector<std::pair<std::uint16_t, std::uint8_t>>{{0xA1, 0xFB}, {0x21, 0xFB}}));
}

TEST(SoundBlasterProDevice, FillConvertsWhatFitsAndDropsTheRestOfTheBlock) {
  DeviceRig rig;
  auto device = std::make_unique<SoundBlasterProDevice>(rig.services);
  rig.fetch.setDevice(device.get());
  device->setTransferBuffer(0x30000);
  device->resetTransferBuffer();
  device->card().setStereoFlag(true);
  // The DMA controller reads at offset 300: 300 bytes are free ahead of the writer.
  rig.machine.out8(0x0C, 0);
  rig.machine.out8(0x0B, 0x59);
  rig.machine.out8(0x03, (3499 - 300) & 0xFF);
  rig.machine.out8(0x03, (3499 - 300) >> 8);
  std::vector<MixFrame> frames(240);
  for (int i = 0; i < 240; ++i) frames[i].words[0] = static_cast<std::int16_t>(i * 64);
  rig.blocks.add(frames, 21739);
  device->fill();
  // This is the 240 frames less the one a DMA device holds back from each block.
  EXPECT_EQ(device->pendingFrames(), 239);
  // Writing stops at the reader: 300 bytes hold 150 stereo pairs, frames 0 to 149.
  EXPECT_EQ(device->writePosition(), 0x30000u + 300);
  // The last pair written belongs to frame 149, at offsets 298 and 299.
  const StereoBytes last = crossMixBytes(frames[149]);
  EXPECT_EQ(rig.machine.memory().read8(0x30000 + 298), last.left);
  EXPECT_EQ(rig.machine.memory().read8(0x30000 + 299), last.right);
  // The first byte past the free space is not overwritten and still reads 128.
  EXPECT_EQ(rig.machine.memory().read8(0x30000 + 300), 128);
}

}  // namespace
}  // namespace brellix::testing
