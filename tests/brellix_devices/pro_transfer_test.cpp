// Device 6 on the standard PC, fed with frames made for the test: the DMA controller hands the
// DSP the cross-mixed pairs of exactly those frames, less the one the DMA device holds back from
// each block; IRQ 7 chains the blocks, and stop ends with the handshake.
#include <gtest/gtest.h>

#include "brellix/mixer/frame_reduction.h"
#include "brellix/output/sound_blaster_pro_device.h"
#include "device_rig.h"
#include "pc/standard_pc.h"

namespace brellix::testing {
namespace {

constexpr std::uint16_t kRate = 11904;  // what the DSP makes of 12000 in stereo
constexpr int kBlocks = 60;
constexpr int kFramesPerBlock = kRate / 50;

struct ProRig {
  ProRig() {
    pc::installStandardPc(machine);
    dma = machine.find<pc::DmaController>();
    dma->setTransferObserver([this](int channel, std::uint16_t value) {
      if (channel == 1) handed.push_back(static_cast<std::uint8_t>(value));
    });
    // The frames: each block a different ramp on both sides.
    for (int b = 0; b < kBlocks; ++b) {
      std::vector<MixFrame> frames(kFramesPerBlock);
      for (int i = 0; i < kFramesPerBlock; ++i) {
        frames[i].words[0] = static_cast<std::int16_t>((i * 97 + b * 1031) % 20000 - 10000);
        frames[i].words[1] = static_cast<std::int16_t>((i * 53 + b * 577) % 16000 - 8000);
      }
      sent.push_back(frames);
      blocks.add(frames, kRate);
    }
    fetch.setSource(&blocks);
    device = std::make_unique<SoundBlasterProDevice>(services);
    fetch.setDevice(device.get());
    timer.setHandler(device.get());
    device->setTransferBuffer(0x30000);
  }

  pc::Machine machine;
  pc::DmaController* dma = nullptr;
  TimerServices timer{machine};
  BlockFetch fetch{timer};
  OutputServices services{machine, timer, fetch};
  QueuedBlocks blocks;
  std::vector<std::vector<MixFrame>> sent;
  std::unique_ptr<SoundBlasterProDevice> device;
  std::vector<std::uint8_t> handed;
};

TEST(ProTransfer, DspGetsTheCrossMixPairsOfTheFetchedFramesInOrder) {
  ProRig rig;
  rig.device->resetTransferBuffer();
  {
    pc::InterruptGuard guard(rig.machine);
    rig.device->start(12000);
  }
  rig.machine.advanceBy(pc::seconds(2));

  // What the DSP should have been handed: every block's cross-mixed pairs but its last frame.
  std::vector<std::uint8_t> expected;
  for (const auto& block : rig.sent)
    for (int i = 0; i + 1 < kFramesPerBlock; ++i) {
      const StereoBytes pair = crossMixBytes(block[i]);
      expected.push_back(pair.left);
      expected.push_back(pair.right);
    }
  // It plays the blocks as they come; after the last one it has only the silent buffer left.
  ASSERT_GE(rig.handed.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), rig.handed.begin()));
  EXPECT_EQ(rig.fetch.underrunFlag(), 1);
}

TEST(ProTransfer, StopWaitsForTheInterruptSideAndGivesIrq7Back) {
  ProRig rig;
  const pc::FarPtr before = rig.machine.vector(0x0F);
  rig.device->resetTransferBuffer();
  {
    pc::InterruptGuard guard(rig.machine);
    rig.device->start(12000);
  }
  rig.machine.advanceBy(pc::milliseconds(300));
  EXPECT_NE(rig.machine.vector(0x0F), before);
  EXPECT_EQ(rig.machine.in8(0x21) & 0x80, 0);  // IRQ 7 unmasked
  {
    pc::InterruptGuard guard(rig.machine);
    rig.device->stop();
  }
  EXPECT_EQ(rig.machine.vector(0x0F), before);
  EXPECT_NE(rig.machine.in8(0x21) & 0x80, 0);
  EXPECT_EQ(rig.fetch.underrunFlag(), 1);
}

}  // namespace
}  // namespace brellix::testing
