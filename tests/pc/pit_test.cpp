// 8253: counting in virtual time, latches, access modes, OUT waveforms, the channel 2 gate.
#include <gtest/gtest.h>

#include <vector>

#include "pc/devices/pit.h"
#include "pc/machine.h"

namespace pc {
namespace {

class PitTest : public ::testing::Test {
 protected:
  PitTest() : pic(machine.add(std::make_unique<Pic>(machine))), pit(machine.add(std::make_unique<Pit>(machine, pic))) {}
  // Moves the clock so that the next port access lands exactly `counts` input counts after `from`.
  void accessAt(Ticks from, std::int64_t counts) { machine.advanceTo(from + pitCounts(counts) - microseconds(1)); }

  Machine machine;
  Pic& pic;
  Pit& pit;
};

TEST_F(PitTest, LatchedCountReadsLowThenHighAndHoldsUntilRead) {
  machine.out8(0x43, 0x34);  // channel 0, low/high, mode 2
  machine.out8(0x40, 0x10);
  machine.out8(0x40, 0x27);  // 10000
  Ticks loaded = machine.now();
  accessAt(loaded, 1234);
  machine.out8(0x43, 0x00);  // latch
  machine.advanceBy(milliseconds(3));
  std::uint16_t low = machine.in8(0x40);
  std::uint16_t high = machine.in8(0x40);
  EXPECT_EQ(low | (high << 8), 10000 - 1234);
  // After the latch is read, reads follow the counter again.
  std::uint16_t now = pit.counter(0, machine.now());
  EXPECT_NE(now, 10000 - 1234);
}

TEST_F(PitTest, AccessModesLoadTheRightByte) {
  struct Case {
    std::uint8_t control;
    std::vector<std::uint8_t> bytes;
    std::uint32_t reload;
  };
  const Case cases[] = {
      {0x94, {0x55}, 0x55},          // channel 2, low byte only, mode 2
      {0xA4, {0x12}, 0x1200},        // high byte only
      {0xB4, {0x34, 0x12}, 0x1234},  // low then high
      {0xB4, {0x00, 0x00}, 65536},   // 0 counts as 65536
  };
  pit.setGate(2, true);
  for (const Case& c : cases) {
    machine.out8(0x43, c.control);
    for (std::uint8_t b : c.bytes) machine.out8(0x42, b);
    EXPECT_EQ(pit.reload(2), c.reload) << std::hex << int(c.control);
  }
}

TEST_F(PitTest, OutputWaveformsOfModes0And3) {
  pit.setGate(2, true);
  machine.out8(0x43, 0x90);  // channel 2, low byte, mode 0
  machine.out8(0x42, 40);
  Ticks start = machine.now();
  EXPECT_FALSE(pit.output(2, start));
  EXPECT_FALSE(pit.output(2, start + pitCounts(39)));
  EXPECT_TRUE(pit.output(2, start + pitCounts(40)));
  EXPECT_EQ(pit.nextOutputChange(2, start), start + pitCounts(40));
  EXPECT_EQ(pit.nextOutputChange(2, start + pitCounts(40)), kNever);

  machine.out8(0x43, 0xB6);  // mode 3, low/high
  machine.out8(0x42, 11);
  machine.out8(0x42, 0);
  start = machine.now();
  // Odd count: high for 6 counts, low for 5.
  EXPECT_TRUE(pit.output(2, start + pitCounts(5)));
  EXPECT_FALSE(pit.output(2, start + pitCounts(6)));
  EXPECT_TRUE(pit.output(2, start + pitCounts(11)));
  EXPECT_EQ(pit.nextOutputChange(2, start + pitCounts(2)), start + pitCounts(6));
  EXPECT_EQ(pit.nextOutputChange(2, start + pitCounts(6)), start + pitCounts(11));
}

TEST_F(PitTest, GateLowStopsSquareWaveAndPausesOneShot) {
  pit.setGate(2, true);
  machine.out8(0x43, 0x90);
  machine.out8(0x42, 100);
  Ticks start = machine.now();
  machine.advanceTo(start + pitCounts(30));
  pit.setGate(2, false);
  machine.advanceBy(seconds(1));
  EXPECT_FALSE(pit.output(2, machine.now()));
  pit.setGate(2, true);
  Ticks resumed = machine.now();
  EXPECT_EQ(pit.nextOutputChange(2, resumed), resumed + pitCounts(70));

  machine.out8(0x43, 0xB6);
  machine.out8(0x42, 100);
  machine.out8(0x42, 0);
  pit.setGate(2, false);
  EXPECT_TRUE(pit.output(2, machine.now() + pitCounts(70)));
  EXPECT_EQ(pit.nextOutputChange(2, machine.now()), kNever);
}

TEST_F(PitTest, ListenerHearsEveryChannel2ChangeBeforeAndAfter) {
  struct Recorder : PitChannel2Listener {
    std::vector<std::pair<char, Ticks>> calls;
    void channel2Changing(Ticks now) override { calls.emplace_back('-', now); }
    void channel2Changed(Ticks now) override { calls.emplace_back('+', now); }
  } listener;
  pit.setChannel2Listener(&listener);
  machine.out8(0x43, 0xB6);  // control word
  machine.out8(0x42, 0x34);  // low byte: nothing changes yet
  machine.out8(0x42, 0x12);  // count complete
  pit.setGate(2, true);
  pit.setGate(2, true);      // no change
  machine.out8(0x40, 0x00);  // channel 0 is none of its business
  ASSERT_EQ(listener.calls.size(), 6u);
  EXPECT_EQ(listener.calls[0].first, '-');
  EXPECT_EQ(listener.calls[1].first, '+');
  EXPECT_EQ(listener.calls[2].second, listener.calls[3].second);
  pit.setChannel2Listener(nullptr);
}

TEST_F(PitTest, NewCountInSquareWaveModeTakesOverAtPeriodEnd) {
  std::vector<Ticks> edges;
  machine.setVector(8, machine.registerHandler([&](Registers&) {
    edges.push_back(machine.now());
    machine.out8(0x20, 0x20);
  }));
  machine.out8(0x43, 0x36);
  machine.out8(0x40, 0x00);
  machine.out8(0x40, 0x10);  // 4096
  Ticks start = machine.now();
  accessAt(start, 1000);
  machine.out8(0x40, 0x00);
  machine.out8(0x40, 0x08);  // 2048, written during the first period
  machine.advanceTo(start + pitCounts(4096 + 2 * 2048));
  ASSERT_EQ(edges.size(), 3u);
  EXPECT_EQ(edges[0], start + pitCounts(4096));
  EXPECT_EQ(edges[1], start + pitCounts(4096 + 2048));
}

}  // namespace
}  // namespace pc
