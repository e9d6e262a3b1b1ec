// The OPL2: timer status as detection code uses it, and voices that really sound.
#include "pc/devices/sound/opl2.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pc/sound/box_renderer.h"

namespace pc {
namespace {

struct OplTest : ::testing::Test {
  Machine machine;
  SoundTimeline timeline{machine};
  Opl2 opl{machine, timeline};
  BoxRenderer renderer{44100};

  void write(std::uint8_t reg, std::uint8_t value) {
    machine.out8(0x388, reg);
    machine.out8(0x389, value);
  }
  std::uint8_t status() { return machine.in8(0x388); }
  std::vector<StereoFrame> render(Ticks length) {
    machine.advanceBy(length);
    timeline.sync(machine.now());
    std::vector<StereoFrame> frames;
    renderer.render(timeline, machine.now(), frames);
    return frames;
  }
  static double rms(const std::vector<StereoFrame>& frames) {
    double sum = 0;
    for (const auto& f : frames) sum += static_cast<double>(f.left) * f.left;
    return frames.empty() ? 0 : std::sqrt(sum / frames.size());
  }
  static int risingZeroCrossings(const std::vector<StereoFrame>& frames) {
    int n = 0;
    for (std::size_t i = 1; i < frames.size(); ++i) n += frames[i - 1].left < 0 && frames[i].left >= 0;
    return n;
  }
};

TEST_F(OplTest, TimerOneOverflowsAfterItsPeriodUnlessMasked) {
  write(0x04, 0x60);
  write(0x04, 0x80);
  EXPECT_EQ(status() & 0xE0, 0x00);
  EXPECT_EQ(status() & 0x07, Opl2::kStatusOpl2);
  write(0x02, 0xFF);  // one step: 80 us
  write(0x04, 0x21);  // start timer 1, timer 2 masked
  EXPECT_EQ(status() & 0xE0, 0x00);
  machine.advanceBy(microseconds(80));
  EXPECT_EQ(status() & 0xE0, 0xC0);
  write(0x04, 0x60);
  write(0x04, 0x80);
  EXPECT_EQ(status() & 0xE0, 0x00);

  write(0x03, 0xFE);  // timer 2: two steps of 320 us, with timer 1 masked
  write(0x04, 0x42);
  machine.advanceBy(microseconds(638));
  EXPECT_EQ(status() & 0xE0, 0x00);  // the read itself takes the bus cycle to 639 us
  EXPECT_EQ(status() & 0xE0, 0xA0);
}

TEST_F(OplTest, AKeyedNoteSoundsAtItsPitchAndFadesAfterKeyOff) {
  EXPECT_LT(rms(render(milliseconds(50))), 1.0);
  write(0x20, 0x01);  // modulator: multiple 1
  write(0x23, 0x21);  // carrier: sustained, multiple 1
  write(0x40, 0x3F);  // modulator silent: a pure sine
  write(0x43, 0x00);
  write(0x60, 0xF0);
  write(0x63, 0xF0);
  write(0x80, 0x07);
  write(0x83, 0x07);
  write(0xA0, 0x98);
  write(0xB0, 0x31);  // key on, block 4, F-number 0x198: 408 * 49716 * 16 / 2^20 = 309.5 Hz
  auto note = render(seconds(1));
  EXPECT_GT(rms(note), 3000.0);
  EXPECT_NEAR(risingZeroCrossings(note), 310, 3);

  write(0xB0, 0x11);  // key off: release rate 7
  render(milliseconds(500));
  EXPECT_LT(rms(render(milliseconds(50))), 1.0);
}

TEST_F(OplTest, TotalLevelOfTheAdlibSampleVoiceSetsItsLoudness) {
  // The absolute-sine tone at 33 kHz the Adlib output drives: its mean level follows the
  // carrier's total level, which is what makes it a DAC.
  for (auto [reg, value] : std::initializer_list<std::pair<std::uint8_t, std::uint8_t>>{
           {0x01, 0x20}, {0xC0, 0x01}, {0x23, 0x27}, {0x43, 0x00}, {0x63, 0xFF}, {0x83, 0x0F}, {0xE3, 0x02}, {0xA0, 0x0C}, {0xB0, 0x3F}})
    write(reg, value);
  timeline.sync(machine.now());
  auto mean = [&](std::uint8_t totalLevel) {
    write(0x43, totalLevel);
    machine.advanceBy(milliseconds(2));
    timeline.sync(machine.now());
    double sum = 0;
    auto changes = timeline.sources()[opl.source()].level.pending();
    for (const auto& c : changes) sum += c.level;
    timeline.discardUntil(machine.now());
    return sum / static_cast<double>(changes.size());
  };
  const double loud = mean(0);
  const double middle = mean(16);
  const double quiet = mean(31);
  EXPECT_GT(loud, 2 * middle);
  EXPECT_GT(middle, 2 * quiet);
  EXPECT_GT(quiet, 0.0);
}

TEST_F(OplTest, RegisterChangesOfASoundingVoiceAreActivityButTheCarrierIsNot) {
  write(0x63, 0xF0);
  write(0x83, 0x0F);
  write(0x23, 0x20);
  write(0xB0, 0x3F);
  machine.advanceBy(seconds(1));
  const Ticks before = machine.now();
  timeline.sync(machine.now());
  EXPECT_LT(machine.lastOutputActivity(), before);
  write(0x43, 0x10);
  EXPECT_GE(machine.lastOutputActivity(), before);
}

}  // namespace
}  // namespace pc
