// Row and tick handlers of the effect commands with their remembered parameters.
#include "brellix/engine/effects.h"

#include <vector>

#include <gtest/gtest.h>

#include "brellix/engine/effect_numbers.h"
#include "brellix/engine/pitch_tables.h"

namespace {

using namespace brellix;

struct EffectFixture : ::testing::Test {
  ChannelState ch = ChannelState::atStart();
  SongPosition pos;

  void SetUp() override {
    pos.lastPlayOrder = 10;
    pos.nextOrder = 3;
    pos.nextRow = 5;
    pos.speed = 6;
    pos.tempo = 125;
  }
  void row(std::uint8_t effectNumber, std::uint8_t parameter, std::uint16_t period = 0) {
    rowEffect(ch, pos, RowCommand{period, effectNumber, parameter});
  }
  // Tick handler on `frames` frames; returns outPeriod after each.
  std::vector<int> ticks(int frames) {
    std::vector<int> out;
    for (int i = 0; i < frames; ++i) {
      tickEffect(ch);
      out.push_back(ch.outPeriod);
    }
    return out;
  }
  std::vector<int> volumes(int frames) {
    std::vector<int> out;
    for (int i = 0; i < frames; ++i) {
      tickEffect(ch);
      out.push_back(ch.volume);
    }
    return out;
  }
};

TEST_F(EffectFixture, PortamentoUpSlidesOncePerFrame) {
  row(effect::kPortaUp, 3, 428);
  EXPECT_EQ(ch.outPeriod, 428);
  EXPECT_EQ(ticks(5), (std::vector<int>{425, 422, 419, 416, 413}));  // 15 over a speed-6 row
  row(effect::kPortaDown, 0);  // recalls the shared slide speed
  EXPECT_EQ(ticks(2), (std::vector<int>{416, 419}));
}

TEST_F(EffectFixture, FinePortamentoIsRememberedByTheOrdinarySlide) {
  row(effect::kFinePortaUp, 2, 428);
  EXPECT_EQ(ch.period, 426);
  EXPECT_EQ(ch.outPeriod, 428);  // the note of the same cell sounds first
  EXPECT_EQ(ticks(3), (std::vector<int>{428, 428, 428}));  // acts once per row
  row(effect::kPortaUp, 0);  // fine mode remembered: one fine step of 2
  EXPECT_EQ(ch.effect, effect::kFinePortaUp);
  EXPECT_EQ(ch.period, 424);
  EXPECT_EQ(ch.outPeriod, 424);
  EXPECT_EQ(ticks(2), (std::vector<int>{424, 424}));
  row(effect::kPortaDown, 0);  // the fine memory is shared with the other direction
  EXPECT_EQ(ch.effect, effect::kFinePortaDown);
  EXPECT_EQ(ch.period, 426);
}

TEST_F(EffectFixture, FinePortamentoWithoutFineMemorySlidesLikeTheOrdinaryOne) {
  row(effect::kPortaUp, 4, 428);
  row(effect::kFinePortaUp, 0);
  EXPECT_EQ(ch.effect, effect::kPortaUp);
  EXPECT_EQ(ch.period, 428);
  EXPECT_EQ(ticks(2), (std::vector<int>{424, 420}));
}

TEST_F(EffectFixture, SlidesStopAtTheEndsOfThePeriodRange) {
  row(effect::kPortaUp, 200, 300);
  EXPECT_EQ(ticks(3), (std::vector<int>{100, 1, 1}));
  row(effect::kPortaDown, 255, 65400);
  EXPECT_EQ(ticks(2), (std::vector<int>{65535, 65535}));
}

TEST_F(EffectFixture, VolumeSlideIsLimitedToZeroAndSixtyFour) {
  ch.volume = 60;
  row(effect::kVolumeSlide, 0x30);
  EXPECT_EQ(volumes(3), (std::vector<int>{63, 64, 64}));
  ch.volume = 2;
  row(effect::kVolumeSlide, 0x05);
  EXPECT_EQ(volumes(2), (std::vector<int>{0, 0}));
  ch.volume = 40;
  row(effect::kVolumeSlide, 0x0F);
  EXPECT_EQ(volumes(1), (std::vector<int>{25}));
  ch.volume = 40;
  row(effect::kVolumeSlide, 0xF0);
  EXPECT_EQ(volumes(1), (std::vector<int>{55}));
  ch.volume = 40;
  row(effect::kVolumeSlide, 0x37);  // the low nibble is ignored when the high one is set
  EXPECT_EQ(volumes(1), (std::vector<int>{43}));
}

TEST_F(EffectFixture, FineVolumeSlidesActOncePerRowAndAreRecalled) {
  ch.volume = 30;
  row(effect::kFineVolumeUp, 4);
  EXPECT_EQ(ch.volume, 34);
  EXPECT_EQ(volumes(3), (std::vector<int>{34, 34, 34}));
  row(effect::kVolumeSlide, 0);  // recalls the fine slide: one more step
  EXPECT_EQ(ch.volume, 38);
  EXPECT_EQ(volumes(2), (std::vector<int>{38, 38}));
  row(effect::kFineVolumeDown, 0x08);
  EXPECT_EQ(ch.volume, 30);
  row(effect::kVolumeSlide, 0x20);  // an ordinary slide ends the fine mode
  EXPECT_EQ(volumes(2), (std::vector<int>{32, 34}));
}

TEST_F(EffectFixture, SetVolumeIsLimited) {
  row(effect::kSetVolume, 80);
  EXPECT_EQ(ch.volume, 64);
  row(effect::kSetVolume, 12);
  EXPECT_EQ(ch.volume, 12);
}

TEST_F(EffectFixture, VibratoDepthSpeedAndEnd) {
  row(effect::kVibrato, 0x48, 428);
  EXPECT_EQ(ch.vibSpeed, 16);
  EXPECT_EQ(ch.vibDepth, 8);
  std::vector<int> seen = ticks(16);
  int largest = 0;
  for (int p : seen) largest = std::max(largest, std::abs(p - 428));
  EXPECT_EQ(largest, 15);  // (255 x 8 x 2) >> 8
  // Phase 0, 16, 32, ... : sine entries 0, 4, 8, 12, 16 (the peak), ...
  EXPECT_EQ(seen[0], 428);
  EXPECT_EQ(seen[4], 428 + 15);
  EXPECT_LT(seen[12], 428);  // bit 7 of the phase: the negative half
  row(effect::kVibrato, 0);  // keeps depth, speed and the running phase
  EXPECT_EQ(ch.vibDepth, 8);
  EXPECT_EQ(ch.vibPosition, 0);  // 16 frames x 16 wrapped
  row(effect::kNone, 0);  // the vibrato offset ends with the next other effect
  EXPECT_EQ(ch.outPeriod, 428);
}

TEST_F(EffectFixture, TonePortamentoStopsExactlyAtItsTarget) {
  row(effect::kNone, 0, 428);
  row(effect::kTonePorta, 8, 214);
  EXPECT_EQ(ch.outPeriod, 428);  // no jump to the new note
  EXPECT_EQ(ch.portaSpeed, -8);
  std::vector<int> seen = ticks(30);
  EXPECT_EQ(seen[0], 420);
  EXPECT_EQ(seen[25], 220);
  EXPECT_EQ(seen[26], 214);
  EXPECT_EQ(seen[29], 214);
  // Recalled without a parameter and upwards: speed keeps its size, turns its sign.
  row(effect::kTonePorta, 0, 240);
  EXPECT_EQ(ch.portaSpeed, 8);
  EXPECT_EQ(ticks(4), (std::vector<int>{222, 230, 238, 240}));
}

TEST_F(EffectFixture, TonePortamentoWithoutTargetUsesTheSoundingPeriod) {
  row(effect::kNone, 0, 300);
  row(effect::kTonePorta, 5);
  EXPECT_EQ(ch.portaTarget, 300);
  EXPECT_EQ(ticks(2), (std::vector<int>{300, 300}));
}

TEST_F(EffectFixture, ArpeggioCyclesThreeSemitonePeriods) {
  row(effect::kArpeggio, 0x37, 428);  // note 24: +3 and +7 semitones
  EXPECT_EQ(ch.arpPeriods, (std::array<std::uint16_t, 3>{428, PeriodTable[27], PeriodTable[31]}));
  EXPECT_EQ(ticks(6), (std::vector<int>{428, 360, 286, 428, 360, 286}));
  row(effect::kNone, 0);  // the offset ends: back to the base
  EXPECT_EQ(ch.outPeriod, 428);

  row(effect::kArpeggioDownBaseUp, 0x25, 428);
  EXPECT_EQ(ch.arpPeriods, (std::array<std::uint16_t, 3>{PeriodTable[22], 428, PeriodTable[29]}));
  EXPECT_EQ(ticks(3), (std::vector<int>{480, 428, 321}));
  row(effect::kArpeggioFourStep, 0x25);  // base from the channel; four-step cycle
  EXPECT_EQ(ticks(8), (std::vector<int>{428, 321, 428, 480, 428, 321, 428, 480}));
}

TEST_F(EffectFixture, ArpeggioBeyondThePeriodTableHoldsAtItsEnds) {
  row(effect::kArpeggio, 0xF0, 15);  // note 82 + 15 semitones
  EXPECT_EQ(ch.arpPeriods[1], 14);
  row(effect::kArpeggio, 0xF0, 14);  // periods of 14 and less count as note 0
  EXPECT_EQ(ch.arpPeriods[1], PeriodTable[15]);
  row(effect::kArpeggioDownBaseUp, 0xF0, 1712);  // lowest note - 15
  EXPECT_EQ(ch.arpPeriods[0], 1712);
  row(effect::kArpeggio, 0x10, 4000);  // beyond the note table: the lowest note
  EXPECT_EQ(ch.arpPeriods[1], PeriodTable[1]);
}

TEST_F(EffectFixture, PositionJumpAndPatternBreakAtTheSongsEnd) {
  row(effect::kPositionJump, 10);  // the last order still plays
  EXPECT_EQ(pos.nextOrder, 10);
  EXPECT_EQ(pos.nextRow, 1);
  row(effect::kPositionJump, 11);  // one above ends the song
  EXPECT_EQ(pos.nextRow, SongPosition::kPastEnd);

  pos.nextOrder = 4;
  pos.nextRow = 17;  // mid-pattern: continue at row 1 of the next order
  row(effect::kPatternBreak, 0x20);
  EXPECT_EQ(pos.nextOrder, 5);
  EXPECT_EQ(pos.nextRow, 1);
  pos.nextOrder = 5;
  pos.nextRow = 1;  // on the pattern's last row the sequencer has already moved on
  row(effect::kPatternBreak, 0);
  EXPECT_EQ(pos.nextOrder, 5);
  EXPECT_EQ(pos.nextRow, 1);
  pos.nextOrder = 10;
  pos.nextRow = 30;  // in the last order
  row(effect::kPatternBreak, 0);
  EXPECT_EQ(pos.nextOrder, 11);
  EXPECT_EQ(pos.nextRow, SongPosition::kPastEnd);
}

TEST_F(EffectFixture, SetSpeedOrTempo) {
  struct Case { std::uint8_t parameter; int speed, tempo; };
  for (Case c : {Case{48, 48, 125}, Case{49, 6, 49}, Case{0, 6, 125}, Case{1, 1, 125}, Case{255, 6, 255}}) {
    pos.speed = 6;
    pos.tempo = 125;
    row(effect::kSetSpeed, c.parameter);
    EXPECT_EQ(pos.speed, c.speed) << int(c.parameter);
    EXPECT_EQ(pos.tempo, c.tempo) << int(c.parameter);
  }
}

TEST_F(EffectFixture, TonePortamentoAndVolumeSlideTogether) {
  ch.volume = 20;
  row(effect::kNone, 0, 400);
  row(effect::kTonePorta, 10, 380);
  ticks(1);
  row(effect::kTonePortaVolSlide, 0x02);
  tickEffect(ch);
  EXPECT_EQ(ch.outPeriod, 380);
  EXPECT_EQ(ch.volume, 18);
}

TEST_F(EffectFixture, UnhandledNumbersDoNothing) {
  ChannelState before = ch;
  for (std::uint8_t e : {8, 9, 10, 15, 17, 20, 26, 29, 32, 35, 36, 60, 255}) {
    row(e, 0x55);
    tickEffect(ch);
    EXPECT_EQ(ch.outPeriod, before.outPeriod) << int(e);
    EXPECT_EQ(ch.volume, before.volume) << int(e);
  }
}

}  // namespace
