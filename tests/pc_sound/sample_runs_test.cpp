// Samples written as runs on an exact clock read back, are taken and rendered as the same
// samples written one change at a time would be, wherever a take or a discard cuts a run.
#include <gtest/gtest.h>

#include <vector>

#include "pc/sound/box_renderer.h"
#include "pc/sound/level_track.h"

namespace pc {
namespace {

// A clock of 1000 ticks and a third a sample: every third step is a tick longer.
SampleRun clockFrom(Ticks first, std::uint64_t remainder) {
  SampleRun run;
  run.first = first;
  run.step = 1000;
  run.stepRemainder = 1;
  run.denominator = 3;
  run.remainder = remainder;
  return run;
}

// Levels with repeats (which set() leaves out) and every sample's time on the clock.
struct Samples {
  std::vector<Ticks> times;
  std::vector<std::int16_t> levels;
  explicit Samples(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      // The clock of clockFrom(5000, 2), worked out on its own.
      times.push_back(5000 + 1000 * static_cast<Ticks>(i) + static_cast<Ticks>((2 + i) / 3));
      levels.push_back(static_cast<std::int16_t>(((i * 7) % 5 == 0 ? 0 : static_cast<int>(i % 9) - 4) * 256));
    }
  }
};

// Writes the samples into `byChange` one set() at a time and into `byRun` as runs of the given
// lengths, each reporting its last change as a device would.
void write(const Samples& s, const std::vector<std::size_t>& runLengths, LevelTrack& byChange, LevelTrack& byRun) {
  for (std::size_t i = 0; i < s.times.size(); ++i) byChange.set(s.times[i], s.levels[i]);
  std::size_t from = 0;
  SampleRun clock = clockFrom(5000, 2);
  for (std::size_t length : runLengths) {
    Ticks lastChange = -1;
    for (std::size_t i = from; i < from + length; ++i)
      if (s.levels[i] != (i == from ? byRun.last() : s.levels[i - 1])) lastChange = s.times[i];
    SampleRun run = clock;
    run.first = s.times[from];
    byRun.setRun(run, s.levels.data() + from, static_cast<std::uint32_t>(length), lastChange);
    for (std::size_t i = 0; i < length; ++i) clock.next(clock.first, clock.remainder);
    from += length;
  }
}

std::vector<LevelChange> changesOf(const LevelSlice& slice) {
  std::vector<LevelChange> out;
  std::int32_t level = slice.start;
  slice.forEachChange([&](Ticks when, std::int32_t next) {
    if (next != level) out.push_back(LevelChange{when, next});
    level = next;
  });
  return out;
}

void expectSame(const std::vector<LevelChange>& a, const std::vector<LevelChange>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].time, b[i].time) << i;
    EXPECT_EQ(a[i].level, b[i].level) << i;
  }
}

TEST(SampleRuns, ReadTakenAndDiscardedAsTheSameChanges) {
  const Samples s(60);
  LevelTrack byChange;
  LevelTrack byRun;
  write(s, {1, 20, 2, 37}, byChange, byRun);
  expectSame(byRun.pending(), byChange.pending());
  EXPECT_EQ(byRun.last(), byChange.last());
  EXPECT_EQ(byRun.lastTime(), byChange.lastTime());

  // A take inside the second run, one on a sample's own time, one between runs.
  for (Ticks when : {s.times[9] + 1, s.times[22], s.times[23] + 500}) {
    LevelSlice fromChanges;
    LevelSlice fromRuns;
    byChange.takeUntil(when, fromChanges);
    byRun.takeUntil(when, fromRuns);
    EXPECT_EQ(fromRuns.start, fromChanges.start);
    expectSame(changesOf(fromRuns), changesOf(fromChanges));
    expectSame(byRun.pending(), byChange.pending());
  }
  // A discard inside the last run.
  byChange.consumeUntil(s.times[40] + 1);
  byRun.consumeUntil(s.times[40] + 1);
  EXPECT_EQ(byRun.startLevel(), byChange.startLevel());
  expectSame(byRun.pending(), byChange.pending());
}

TEST(SampleRuns, RenderLikeChangesWhereverATakeEnds) {
  const Samples s(400);
  Machine machine;
  SoundTimeline byChange(machine);
  SoundTimeline byRun(machine);
  const SoundSourceId a = byChange.addSource({"by change", SoundRoute::left});
  const SoundSourceId b = byRun.addSource({"by run", SoundRoute::left});
  write(s, {3, 100, 1, 150, 146}, byChange.sources()[a].level, byRun.sources()[b].level);
  // Output samples of about 2.3 input samples, taken in stretches that end inside runs.
  BoxRenderer fromChanges(25'000'000);
  BoxRenderer fromRuns(25'000'000);
  std::vector<StereoFrame> expected;
  std::vector<StereoFrame> got;
  for (Ticks until = 40'000; until < s.times.back() + 5000; until += 37'000) {
    fromChanges.render(byChange, until, expected);
    fromRuns.render(byRun, until, got);
  }
  ASSERT_GT(expected.size(), 100u);
  EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace pc
