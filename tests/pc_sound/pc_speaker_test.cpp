// The PC speaker on the standard PC: timer channel 2's pulses become levels on the timeline.
#include <gtest/gtest.h>

#include <optional>

#include "pc/devices/sound/pc_speaker.h"
#include "pc/sound/sound_timeline.h"
#include "pc/standard_pc.h"

namespace pc {
namespace {

// Keeps every level change of one source, including those the machine's renderer has already
// consumed: as a producer it is asked to catch up before each render.
class ChangeLog : public SoundProducer {
 public:
  ChangeLog(SoundTimeline& timeline, SoundSourceId source) : timeline_(timeline), source_(source) { timeline_.addProducer(*this); }
  ~ChangeLog() override { timeline_.removeProducer(*this); }
  void produceUntil(Ticks) override {
    for (const LevelChange& c : timeline_.sources()[source_].level.pending())
      if (c.time > lastTime_) {
        changes.push_back(c);
        lastTime_ = c.time;
      }
  }
  std::vector<LevelChange> changes;

 private:
  SoundTimeline& timeline_;
  SoundSourceId source_;
  Ticks lastTime_ = -1;
};

struct SpeakerTest : ::testing::Test {
  SpeakerTest() {
    installStandardPc(machine);
    timeline = machine.find<SoundTimeline>();
    speaker = machine.find<PcSpeaker>();
    log.emplace(*timeline, speaker->source());
  }
  // The mean level of the speaker over [from, to), integrated from its level changes.
  double meanLevel(Ticks from, Ticks to) {
    timeline->sync(to);
    std::int64_t level = 0;
    Ticks t = from;
    double sum = 0;
    for (const LevelChange& c : log->changes) {
      if (c.time >= to) break;
      if (c.time > t) {
        sum += static_cast<double>(level) * static_cast<double>(c.time - t);
        t = c.time;
      }
      level = c.level;
    }
    sum += static_cast<double>(level) * static_cast<double>(to - t);
    return sum / static_cast<double>(to - from);
  }

  Machine machine;
  SoundTimeline* timeline = nullptr;
  PcSpeaker* speaker = nullptr;
  std::optional<ChangeLog> log;
};

TEST_F(SpeakerTest, OneShotPulseWidthsSetTheMeanLevelOfEachPeriod) {
  // As a PWM player programs it: gate and data on, channel 2 one-shot with low-byte loads.
  machine.out8(0x61, static_cast<std::uint8_t>(machine.in8(0x61) | 3));
  machine.out8(0x43, 0x90);
  constexpr Ticks kPeriod = pitCounts(99);
  for (std::uint8_t pulse : {55, 27, 1, 80}) {
    const Ticks start = machine.now();
    machine.out8(0x42, pulse);
    machine.advanceTo(start + kPeriod);
    // Low from the load for about `pulse` input clocks, then high for the rest of the period.
    const double expected = PcSpeaker::kOnLevel * (99.0 - pulse) / 99.0;
    EXPECT_NEAR(meanLevel(start, start + kPeriod), expected, PcSpeaker::kOnLevel * 2.5 / 99.0) << int{pulse};
  }
}

TEST_F(SpeakerTest, DataBitOffSilencesAndPort61ShowsTheTimerOutput) {
  machine.out8(0x43, 0xB6);  // channel 2 square wave, 1193 counts: 1 kHz
  machine.out8(0x42, 0xA9);
  machine.out8(0x42, 0x04);
  machine.out8(0x61, 0x01);  // gate on, speaker data off
  const Ticks start = machine.now();
  bool sawHigh = false, sawLow = false;
  for (int i = 0; i < 2000; ++i) (machine.in8(0x61) & PcSpeaker::kTimerOutput ? sawHigh : sawLow) = true;
  EXPECT_TRUE(sawHigh && sawLow);
  EXPECT_EQ(meanLevel(start, machine.now()), 0.0);

  machine.out8(0x61, 0x03);
  const Ticks on = machine.now();
  machine.advanceBy(milliseconds(10));
  EXPECT_NEAR(meanLevel(on, on + milliseconds(10)), PcSpeaker::kOnLevel / 2.0, PcSpeaker::kOnLevel * 0.01);
}

TEST_F(SpeakerTest, SteadyPulsesAreNotActivityButAChangedWidthIs) {
  machine.out8(0x61, 0x03);
  machine.out8(0x43, 0x90);
  for (int i = 0; i < 50; ++i) {
    machine.out8(0x42, 40);
    machine.advanceBy(pitCounts(99));
  }
  const Ticks quiet = machine.now();
  for (int i = 0; i < 50; ++i) {
    machine.out8(0x42, 40);
    machine.advanceBy(pitCounts(99));
  }
  EXPECT_LT(machine.lastOutputActivity(), quiet);
  machine.out8(0x42, 41);
  machine.advanceBy(pitCounts(99));
  machine.out8(0x42, 41);
  EXPECT_GE(machine.lastOutputActivity(), quiet);
}

}  // namespace
}  // namespace pc
