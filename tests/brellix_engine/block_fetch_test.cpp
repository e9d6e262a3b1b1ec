// The block fetch: claiming and freeing ring blocks, the rate change before a block's first
// frame, the DMA devices' frames-left rule and the underrun fallback to the tick rate.
#include "brellix/output/block_fetch.h"

#include <vector>

#include <gtest/gtest.h>

#include "brellix/output/output_device.h"
#include "pc/machine.h"

namespace {

using namespace brellix;

class RecordingDevice : public OutputDevice {
 public:
  RecordingDevice(OutputServices& services, bool dma) : OutputDevice(services, "Recorder", dma) {}
  void setRate(std::uint16_t rateHz) override { rates.push_back(rateHz); }
  std::vector<std::uint16_t> rates;
};

class QueueSource : public BlockSource {
 public:
  MixBlock* nextFullBlock() override {
    if (queue.empty()) return nullptr;
    MixBlock* b = queue.front();
    queue.erase(queue.begin());
    return b;
  }
  std::vector<MixBlock*> queue;
};

struct FetchFixture : ::testing::Test {
  pc::Machine machine;
  TimerServices timer{machine};
  BlockFetch fetch{timer};
  OutputServices services{machine, timer, fetch};
  QueueSource source;
  std::vector<MixFrame> buffer = std::vector<MixFrame>(3 * kMaxFramesPerBlock);
  MixBlock blocks[3];

  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      blocks[i].frames = buffer.data() + i * kMaxFramesPerBlock;
      blocks[i].busy = 1;
      blocks[i].frameCount = 241;
      blocks[i].rateHz = 12052;
    }
    fetch.setSource(&source);
    fetch.reset();
  }
};

TEST_F(FetchFixture, ClaimsCurrentAndNextAndFreesFinishedBlocks) {
  RecordingDevice device(services, false);
  fetch.setDevice(&device);
  source.queue = {&blocks[0], &blocks[1], &blocks[2]};
  EXPECT_EQ(fetch.fetchBlock(), 241);
  EXPECT_EQ(fetch.currentBlock(), &blocks[0]);
  EXPECT_EQ(fetch.nextBlock(), &blocks[1]);
  EXPECT_EQ(fetch.framePointer(), blocks[0].frames);
  EXPECT_EQ(device.rates, (std::vector<std::uint16_t>{12052}));  // once, before the first frame

  EXPECT_EQ(fetch.fetchBlock(), 241);
  EXPECT_EQ(blocks[0].busy, 0);  // finished: free for the producer
  EXPECT_EQ(fetch.currentBlock(), &blocks[1]);
  EXPECT_EQ(fetch.nextBlock(), &blocks[2]);
  EXPECT_EQ(device.rates.size(), 1u);  // same rate: no second call

  blocks[0].busy = 1;
  blocks[0].rateHz = 22096;
  source.queue = {&blocks[0]};
  EXPECT_EQ(fetch.fetchBlock(), 241);  // block 3 now; block 1 claimed next
  EXPECT_EQ(device.rates.size(), 1u);
  EXPECT_EQ(fetch.fetchBlock(), 241);  // block 1 at its new rate
  EXPECT_EQ(device.rates, (std::vector<std::uint16_t>{12052, 22096}));
}

TEST_F(FetchFixture, DmaDevicesHoldBackOneFrameButKeepAtLeastFive) {
  RecordingDevice device(services, true);
  fetch.setDevice(&device);
  struct Case { std::uint16_t frames, left; };
  for (Case c : {Case{240, 239}, Case{7, 6}, Case{6, 5}, Case{2, 5}, Case{0, 5}}) {
    blocks[0].busy = 1;
    blocks[0].frameCount = c.frames;
    source.queue = {&blocks[0]};
    fetch.reset();
    EXPECT_EQ(fetch.fetchBlock(), c.left) << c.frames;
  }
}

TEST_F(FetchFixture, UnderrunDropsTimerDevicesToTheTickRate) {
  RecordingDevice device(services, false);
  fetch.setDevice(&device);
  timer.setTimerRate(12000);
  timer.setTickProcedure([] {}, 150);
  timer.setTickCountdown(40);
  EXPECT_EQ(fetch.fetchBlock(), 0);
  EXPECT_EQ(device.rates, (std::vector<std::uint16_t>{150}));
  EXPECT_EQ(fetch.deviceRateHz(), 150);
  EXPECT_EQ(timer.tickCountdown(), 1);
  EXPECT_EQ(fetch.underrunCount(), 1);

  // Back to data: exactly one setRate with the block's rate.
  source.queue = {&blocks[0]};
  EXPECT_EQ(fetch.fetchBlock(), 241);
  EXPECT_EQ(device.rates, (std::vector<std::uint16_t>{150, 12052}));

  // A finished block of one frame does not count as an underrun.
  blocks[0].frameCount = 1;
  EXPECT_EQ(fetch.fetchBlock(), 0);
  EXPECT_EQ(fetch.lastFrameCount(), 1);
  EXPECT_EQ(fetch.underrunCount(), 1);
  EXPECT_EQ(fetch.fetchBlock(), 0);
  EXPECT_EQ(fetch.underrunCount(), 1);  // the last finished block still had one frame
}

TEST_F(FetchFixture, DmaDevicesNeitherCountUnderrunsNorChangeRate) {
  RecordingDevice device(services, true);
  fetch.setDevice(&device);
  EXPECT_EQ(fetch.fetchBlock(), 0);
  EXPECT_TRUE(device.rates.empty());
  EXPECT_EQ(fetch.underrunCount(), 0);
}

TEST_F(FetchFixture, TakeFrameFollowsTheOutputRoutineContract) {
  RecordingDevice device(services, false);
  fetch.setDevice(&device);
  blocks[0].frameCount = 2;
  blocks[0].frames[0].words[0] = 11;
  blocks[0].frames[1].words[0] = 22;
  source.queue = {&blocks[0]};
  const MixFrame* f = fetch.takeFrame();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->words[0], 11);
  EXPECT_EQ(fetch.underrunFlag(), 0);
  f = fetch.takeFrame();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->words[0], 22);
  EXPECT_EQ(fetch.takeFrame(), nullptr);
  EXPECT_EQ(fetch.underrunFlag(), 1);
  EXPECT_EQ(blocks[0].busy, 0);
}

}  // namespace
