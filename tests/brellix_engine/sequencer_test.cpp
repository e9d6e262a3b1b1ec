// The sequencer: the tempo accumulator, order walking with separators, restarts and order
// speeds, note triggering, tick effects on the row's own frame, and the held tick when the
// ring of blocks stays full.
#include "brellix/engine/sequencer.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "brellix/engine/effect_numbers.h"
#include "brellix/mixer/mixer.h"
#include "brellix/timer/rate_rounding.h"
#include "song_builder.h"

namespace {

using namespace brellix;
using test::NoteCell;
using test::SongBuilder;
using test::command;
using test::note;

struct SequencerFixture : ::testing::Test {
  memory::Pools pools{1 << 20};
  PlayerSettings settings;
  Module module{pools, settings};
  std::uint16_t underruns = 0;
  Mixer mixer{MixerLinks{[](std::uint16_t r) { return roundTimerRate(r); }, [] {}, &underruns,
                         [](std::uint32_t size) { return std::malloc(size); }, [](void* p, std::uint32_t) { std::free(p); }}};
  Sequencer sequencer{mixer};

  bool begin(bool repeat = false) {
    mixer.allocateBlocks();
    mixer.resetRing();
    mixer.setRate(12000);
    mixer.refreshBlockGeometry();
    if (!sequencer.beginSong(module, repeat)) return false;
    sequencer.setPlaying(true);
    return true;
  }
  // One frame, with the played blocks handed back at once (an output that keeps up).
  void frame() {
    sequencer.frameStep();
    while (MixBlock* b = mixer.nextFullBlock()) b->busy = 0;
  }
  // Frames (1-based) at which a row was fetched, over `frames` frames.
  std::vector<int> rowFrames(int frames) {
    std::vector<int> at;
    for (int f = 1; f <= frames; ++f) {
      std::uint32_t before = sequencer.rowsFetched();
      frame();
      if (sequencer.rowsFetched() != before) at.push_back(f);
    }
    return at;
  }
  // The (order, row) pairs fetched until the song stops or `limit` rows were fetched.
  std::vector<std::pair<int, int>> rowsPlayed(std::size_t limit = 100) {
    std::vector<std::pair<int, int>> rows;
    for (int guard = 0; guard < 10000 && sequencer.playing() && rows.size() < limit; ++guard) {
      std::uint32_t before = sequencer.rowsFetched();
      frame();
      if (sequencer.rowsFetched() != before) rows.emplace_back(sequencer.playedOrder(), sequencer.playedRow());
    }
    return rows;
  }
};

TEST_F(SequencerFixture, TempoAccumulatorTurnsTempoIntoFramesPerRow) {
  struct Case { std::uint8_t tempo; std::vector<int> frames; };
  const Case cases[] = {
      {125, {1, 7, 13, 19, 25}},  // 6 frames per row
      {150, {1, 6, 11, 16, 21}},  // ticks 1,1,1,1,2: 6 ticks in 5 frames
      {146, {1, 6, 12, 17, 22}},  // a tick past a row's last one counts toward the next row
      {100, {1, 8, 15, 23, 30}},  // 7.5 frames per row on average
      {250, {4, 7, 10, 13, 16}},  // the tick wraps from 254 to 0: the first row waits for 6 ticks
  };
  for (const Case& c : cases) {
    module.reset();
    SongBuilder(module, 1, 6, c.tempo).pattern(1, 64).orders({1});
    ASSERT_TRUE(begin());
    EXPECT_EQ(rowFrames(static_cast<int>(c.frames.back())), c.frames) << int(c.tempo);
  }
}

TEST_F(SequencerFixture, TempoAccumulatorSequenceAt150) {
  SongBuilder(module, 1, 60, 150).pattern(1, 64).orders({1});
  ASSERT_TRUE(begin());
  frame();  // fetches row 1
  std::vector<int> ticks, accumulators;
  for (int i = 0; i < 5; ++i) {
    frame();
    ticks.push_back(sequencer.position().tick);
    accumulators.push_back(sequencer.position().tempoAccumulator);
  }
  // The first frame left 25 in the accumulator: 175, 200, 225, 250, 150 give 1, 1, 1, 2, 1
  // ticks, so 6 ticks take 5 frames.
  EXPECT_EQ(ticks, (std::vector<int>{1, 2, 3, 5, 6}));
  EXPECT_EQ(accumulators, (std::vector<int>{50, 75, 100, 0, 25}));
}

TEST_F(SequencerFixture, TempoAbove125KeepsItsRowLength) {
  // At tempo 146 a row of speed 6 lasts 6 x 125 / 146 = 5.14 frames: 146 rows in 750 frames
  // (not 125: a frame that brings two ticks at a row's end must not lose one).
  SongBuilder(module, 1, 6, 146).pattern(1, 64).orders({1}, 1);
  ASSERT_TRUE(begin());
  EXPECT_EQ(rowFrames(750).size(), 146u);
}

TEST_F(SequencerFixture, CarriedTicksStayBelowTheNewSpeed) {
  // Speed 3 at tempo 250: the frame that fetches row 2 brings one tick past row 1's last;
  // row 2 keeps it unless it lowers the speed to 1, where a row is still one frame at most.
  for (std::uint8_t speed : {0, 1}) {
    module.reset();
    SongBuilder(module, 1, 3, 250).pattern(1, 4, {{1, 2, command(effect::kSetSpeed, speed)}}).orders({1});
    ASSERT_TRUE(begin());
    EXPECT_EQ(rowFrames(5), (std::vector<int>{3, 5}));
    EXPECT_EQ(sequencer.position().tick, speed == 1 ? 0 : 1) << int(speed);
    EXPECT_EQ(rowFrames(2), speed == 1 ? (std::vector<int>{1, 2}) : (std::vector<int>{1})) << int(speed);
  }
}

TEST_F(SequencerFixture, PlaysOnceWithoutRestartThenStops) {
  SongBuilder(module, 1).pattern(1, 2).pattern(2, 1).pattern(3, 2).orders({1, 2, 3});
  ASSERT_TRUE(begin());
  EXPECT_EQ(rowsPlayed(), (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {2, 1}, {3, 1}, {3, 2}}));
  EXPECT_FALSE(sequencer.playing());
}

TEST_F(SequencerFixture, RestartOrderLoopsTheSongTail) {
  SongBuilder(module, 1).pattern(1, 1).pattern(2, 1).pattern(3, 1).orders({1, 2, 3}, 2);
  ASSERT_TRUE(begin());
  EXPECT_TRUE(sequencer.loopSong());
  EXPECT_EQ(rowsPlayed(7), (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 1}, {2, 1}, {3, 1}, {2, 1}, {3, 1}}));
  EXPECT_TRUE(sequencer.playing());
}

TEST_F(SequencerFixture, RepeatSettingRestartsAtTheFirstOrder) {
  SongBuilder(module, 1).pattern(1, 1).pattern(2, 1).orders({1, 2});
  ASSERT_TRUE(begin(true));
  EXPECT_EQ(rowsPlayed(5), (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {1, 1}, {2, 1}, {1, 1}}));
}

TEST_F(SequencerFixture, RestartBeyondTheSongIsIgnored) {
  SongBuilder(module, 1).pattern(1, 1).orders({1, 1}, 3);
  ASSERT_TRUE(begin());
  EXPECT_FALSE(sequencer.loopSong());
}

TEST_F(SequencerFixture, SeparatorOrderResetsTheSongStateAndIsSkipped) {
  SongBuilder(module, 1, 6, 125)
      .pattern(1, 2, {{1, 1, command(effect::kSetSpeed, 3)}, {1, 2, command(effect::kSetSpeed, 140)}})
      .pattern(2, 2)
      .orders({1, 0, 0, 2});
  module.channelCount = 1;
  ASSERT_TRUE(begin());
  auto rows = rowsPlayed(3);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2], (std::pair<int, int>{4, 1}));
  EXPECT_EQ(sequencer.position().speed, 6);    // reset to the initial speed
  EXPECT_EQ(sequencer.position().tempo, 125);  // and tempo
  EXPECT_EQ(sequencer.position().nextOrder, 4);
  EXPECT_EQ(sequencer.position().nextRow, 2);
  EXPECT_EQ(rowsPlayed(), (std::vector<std::pair<int, int>>{{4, 2}}));
}

TEST_F(SequencerFixture, TrailingSeparatorEndsTheSong) {
  SongBuilder(module, 1).pattern(1, 1).orders({1, 0});
  ASSERT_TRUE(begin());
  EXPECT_EQ(rowsPlayed(), (std::vector<std::pair<int, int>>{{1, 1}, {3, 1}}));
  EXPECT_FALSE(sequencer.playing());
}

TEST_F(SequencerFixture, OrderSpeedSetsTheSpeedAtRowOne) {
  SongBuilder(module, 1).pattern(1, 2).orders({1, 1, 1, 1, 1});
  module.setOrderSpeedAt(5, 3);
  ASSERT_TRUE(begin());
  rowsPlayed(8);  // up to order 4, row 2
  EXPECT_EQ(sequencer.position().speed, 6);
  rowsPlayed(1);
  EXPECT_EQ(sequencer.playedOrder(), 5);
  EXPECT_EQ(sequencer.position().speed, 3);
}

TEST_F(SequencerFixture, EmptySongPlaysNothing) {
  SongBuilder(module, 4).orders({});
  EXPECT_FALSE(begin());
}

TEST_F(SequencerFixture, MissingPatternPlaysOneEmptyRow) {
  SongBuilder(module, 1).pattern(1, 1).orders({1, 7, 1});
  ASSERT_TRUE(begin());
  EXPECT_EQ(rowsPlayed(), (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 1}}));
}

TEST_F(SequencerFixture, NotesStartSamplesAndTakeTheirVolume) {
  SongBuilder(module, 2)
      .sample(1, 64, 40)
      .sample(2, 64, 50)
      .pattern(1, 3,
               {{1, 1, note(428, 1)},
                {2, 1, note(0, 2)},                                  // instrument alone: a new instrument starts
                {1, 2, note(214, 0, effect::kTonePorta, 4)},        // tone portamento: no restart
                {1, 3, note(0, 1, 0, 0, 21)}})                       // same instrument, volume column 20
      .orders({1});
  ASSERT_TRUE(begin());
  frame();
  EXPECT_EQ(sequencer.channel(1).volume, 40);
  EXPECT_EQ(sequencer.channel(2).volume, 50);
  EXPECT_EQ(sequencer.channel(2).outPeriod, ChannelState::kStartPeriod);
  EXPECT_TRUE(mixer.voice(1).enabled());
  EXPECT_TRUE(mixer.voice(2).enabled());
  for (int i = 0; i < 5; ++i) frame();
  const std::uint16_t positionBefore = mixer.voice(1).position;
  frame();  // row 2: tone portamento towards 214 keeps the sample running
  EXPECT_EQ(sequencer.playedRow(), 2);
  EXPECT_NE(mixer.voice(1).position, 0);
  EXPECT_NE(mixer.voice(1).position, positionBefore);
  EXPECT_EQ(sequencer.channel(1).portaTarget, 214);
  for (int i = 0; i < 6; ++i) frame();
  EXPECT_EQ(sequencer.playedRow(), 3);
  EXPECT_EQ(sequencer.channel(1).volume, 20);
}

TEST_F(SequencerFixture, TickEffectsRunOnTheRowFrameOnlyWhenTheModuleAsks) {
  for (bool onRowTick : {false, true}) {
    module.reset();
    SongBuilder(module, 1).pattern(1, 2, {{1, 1, note(428, 0, effect::kPortaUp, 3)}}).orders({1});
    module.effectsOnRowTick = onRowTick;
    ASSERT_TRUE(begin());
    for (int i = 0; i < 6; ++i) frame();
    EXPECT_EQ(sequencer.channel(1).outPeriod, onRowTick ? 428 - 18 : 428 - 15);
  }
}

TEST_F(SequencerFixture, FullRingHoldsTheTick) {
  SongBuilder(module, 1).pattern(1, 64).orders({1});
  ASSERT_TRUE(begin());
  for (int i = 0; i < 3; ++i) sequencer.frameStep();  // three blocks mixed, none played
  const SongPosition held = sequencer.position();
  sequencer.frameStep();  // mixes into a busy block: not possible
  EXPECT_TRUE(mixer.ringFull());
  for (int i = 0; i < 5; ++i) sequencer.frameStep();
  EXPECT_EQ(sequencer.position().frameCount, held.frameCount + 1);  // the blocked frame only
  EXPECT_EQ(sequencer.position().tick, (held.tick + 1) % 6);
  // One block played: the pending block is mixed into it and the frame goes on, but its
  // own block finds the ring full again.
  mixer.nextFullBlock()->busy = 0;
  sequencer.frameStep();
  EXPECT_TRUE(mixer.ringFull());
  EXPECT_EQ(sequencer.position().frameCount, held.frameCount + 2);
  // Two blocks played: one call mixes both the pending and the new block.
  mixer.nextFullBlock()->busy = 0;
  mixer.nextFullBlock()->busy = 0;
  sequencer.frameStep();
  EXPECT_FALSE(mixer.ringFull());
  EXPECT_EQ(sequencer.position().frameCount, held.frameCount + 3);
}

TEST_F(SequencerFixture, VoiceStepFollowsPeriodAndSampleScale) {
  SongBuilder(module, 1).sample(1, 64).pattern(1, 1, {{1, 1, note(428, 1)}}).orders({1});
  ASSERT_TRUE(begin());
  frame();
  EXPECT_EQ(sequencer.channel(1).scaledPeriod, 428);
  const VoiceStep expected = voiceStep(428, 12052);
  EXPECT_EQ(mixer.voice(1).stepFraction, expected.fraction);
  EXPECT_EQ(mixer.voice(1).stepInteger, expected.integer);
  EXPECT_EQ(mixer.voice(1).level, 127);
}

}  // namespace
