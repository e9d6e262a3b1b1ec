// A piecewise-constant signal in virtual time: the level written at a time holds until the next
// change. Sound sources and mixer gains are kept this way until the renderer has read them.
// A device that streams samples at a steady rate (a DAC fed by DMA) writes them as runs: the
// levels alone, their times worked out from the run's exact clock when they are read.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "pc/virtual_time.h"

namespace pc {

inline constexpr std::int32_t kNoRun = -1;

struct LevelChange {
  Ticks time = 0;
  std::int32_t level = 0;
  // The index of the run that stands in this entry's place (its `time` is then the run's first
  // sample and its `level` the run's last), or kNoRun.
  std::int32_t run = kNoRun;
};

// Levels at evenly spaced exact times: sample i + 1 comes `step` ticks after sample i, and one
// tick more when the remainder, grown by `stepRemainder`, reaches `denominator`.
struct SampleRun {
  Ticks first = 0;
  Ticks step = 0;
  std::uint64_t stepRemainder = 0;
  std::uint64_t denominator = 1;
  std::uint64_t remainder = 0;  // at sample 0, below `denominator`
  std::uint32_t offset = 0;     // of sample 0 among the levels of the runs
  std::uint32_t count = 0;

  // Moves `at` and its remainder from one sample's time to the next's.
  void next(Ticks& at, std::uint64_t& carried) const {
    carried += stepRemainder;
    const bool carry = carried >= denominator;
    carried -= carry ? denominator : 0;
    at += step + carry;
  }
  // Drops the first `n` samples.
  void skip(std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) next(first, remainder);
    offset += n;
    count -= n;
  }
};

// What a reader takes of a track: the level before the first change, the changes, and the
// runs and their levels that changes refer to.
struct LevelSlice {
  std::int32_t start = 0;
  std::vector<LevelChange> changes;
  std::vector<SampleRun> runs;
  std::vector<std::int16_t> runLevels;

  // Calls `each(time, level)` for every change in time order, runs taken apart.
  template <typename Each>
  void forEachChange(Each each) const;
};

// A slice's changes in time order with its runs taken apart: a run's samples one by one, their
// times from the run's clock. time() is kNever after the last.
class SliceChanges {
 public:
  explicit SliceChanges(const LevelSlice& slice) : slice_(slice), entry_(slice.changes.data()), end_(entry_ + slice.changes.size()) {
    enter();
  }
  Ticks time() const { return time_; }
  std::int32_t level() const { return level_; }
  void next() {
    if (run_ && ++index_ < run_->count) {
      run_->next(time_, carried_);
      level_ = levels_[index_];
      return;
    }
    ++entry_;
    enter();
  }

 private:
  void enter() {
    for (; entry_ < end_; ++entry_) {
      if (entry_->run == kNoRun) {
        run_ = nullptr;
        time_ = entry_->time;
        level_ = entry_->level;
        return;
      }
      run_ = &slice_.runs[static_cast<std::size_t>(entry_->run)];
      if (run_->count == 0) continue;
      index_ = 0;
      time_ = run_->first;
      carried_ = run_->remainder;
      levels_ = slice_.runLevels.data() + run_->offset;
      level_ = levels_[0];
      return;
    }
    run_ = nullptr;
    time_ = kNever;
  }

  const LevelSlice& slice_;
  const LevelChange* entry_;
  const LevelChange* end_;
  const SampleRun* run_ = nullptr;
  const std::int16_t* levels_ = nullptr;
  std::uint32_t index_ = 0;
  std::uint64_t carried_ = 0;
  Ticks time_ = kNever;
  std::int32_t level_ = 0;
};

template <typename Each>
void LevelSlice::forEachChange(Each each) const {
  for (SliceChanges c(*this); c.time() != kNever; c.next()) each(c.time(), c.level());
}

class LevelTrack {
 public:
  explicit LevelTrack(std::int32_t initial = 0) : start_(initial), last_(initial) {}

  // The level in force after every change written so far.
  std::int32_t last() const { return last_; }
  Ticks lastTime() const { return lastTime_; }

  // Records a change at `when`; a time before the last change is taken as the last change's time
  // (a source cannot rewrite its past). Returns whether the level actually changed. Inlined
  // always: devices that stream samples call it once a byte.
  [[gnu::always_inline]] bool set(Ticks when, std::int32_t level) {
    if (level == last_) return false;
    if (when < lastTime_) when = lastTime_;
    if (pendingCount() > 0 && changes_.back().time == when && changes_.back().run == kNoRun) {
      changes_.back().level = level;
    } else {
      changes_.push_back(LevelChange{when, level});
    }
    last_ = level;
    lastTime_ = when;
    return true;
  }

  // Records `count` samples on the clock of `run` (its offset and count are filled in here),
  // the first after every change written so far. `lastChange`: the time of the last sample
  // whose level differs from the one before it (negative: none does), as set() would have
  // recorded it.
  void setRun(SampleRun run, const std::int16_t* levels, std::uint32_t count, Ticks lastChange) {
    if (count == 0) return;
    run.offset = static_cast<std::uint32_t>(runLevels_.size());
    run.count = count;
    runLevels_.insert(runLevels_.end(), levels, levels + count);
    changes_.push_back(LevelChange{run.first, levels[count - 1], static_cast<std::int32_t>(runs_.size())});
    runs_.push_back(run);
    last_ = levels[count - 1];
    if (lastChange >= 0) lastTime_ = std::max(lastTime_, lastChange);
  }

  // The level before the first pending change.
  std::int32_t startLevel() const { return start_; }
  // The pending changes in time order, runs taken apart and equal levels in a row left out,
  // as set() records them.
  std::vector<LevelChange> pending() const {
    std::vector<LevelChange> out;
    std::int32_t level = start_;
    pendingSlice().forEachChange([&](Ticks when, std::int32_t next) {
      if (next != level) out.push_back(LevelChange{when, next});
      level = next;
    });
    return out;
  }
  std::size_t pendingCount() const { return changes_.size() - head_; }

  // Hands the start level and the changes before `when` over to `out` (as consumeUntil, but
  // the reader gets them): the pending changes move into `out` with their buffer, and those at
  // or after `when`, usually a few, come back; a run that `when` cuts is split.
  void takeUntil(Ticks when, LevelSlice& out) {
    out.start = start_;
    out.changes.clear();
    out.runs.clear();
    out.runLevels.clear();
    if (head_ == 0) {
      out.changes.swap(changes_);
    } else {
      out.changes.assign(changes_.begin() + static_cast<std::ptrdiff_t>(head_), changes_.end());
      changes_.clear();
      head_ = 0;
    }
    auto later = out.changes.end();
    while (later != out.changes.begin() && (later - 1)->time >= when) --later;
    changes_.assign(later, out.changes.end());
    out.changes.erase(later, out.changes.end());
    if (!runs_.empty()) splitRuns(when, out);
    if (!out.changes.empty()) start_ = out.changes.back().level;
    if (lastTime_ < when) lastTime_ = when;
  }

  // Folds every change before `when` into the start level; later changes stay pending.
  void consumeUntil(Ticks when) {
    if (!runs_.empty()) {
      takeUntil(when, consumed_);  // the runs are split where `when` cuts them, as for a reader
      return;
    }
    // When every change goes, only the last one's level matters: skip to it.
    if (head_ < changes_.size() && changes_.back().time < when) head_ = changes_.size() - 1;
    while (head_ < changes_.size() && changes_[head_].time < when) start_ = changes_[head_++].level;
    if (head_ == changes_.size()) {
      changes_.clear();
      head_ = 0;
    } else if (head_ >= 1024 && head_ * 2 >= changes_.size()) {
      changes_.erase(changes_.begin(), changes_.begin() + static_cast<std::ptrdiff_t>(head_));
      head_ = 0;
    }
    if (lastTime_ < when) lastTime_ = when;
  }

 private:
  LevelSlice pendingSlice() const {
    LevelSlice slice;
    slice.start = start_;
    slice.changes.assign(changes_.begin() + static_cast<std::ptrdiff_t>(head_), changes_.end());
    slice.runs = runs_;
    slice.runLevels = runLevels_;
    return slice;
  }

  // After takeUntil has shared out the changes: the runs and their levels go with the entries
  // that refer to them, and a run that `when` cuts is split between the two sides.
  void splitRuns(Ticks when, LevelSlice& out) {
    spareRuns_.swap(runs_);
    spareLevels_.swap(runLevels_);
    runs_.clear();
    runLevels_.clear();
    if (!out.changes.empty() && out.changes.back().run != kNoRun) {
      LevelChange& cut = out.changes.back();
      SampleRun& run = spareRuns_[static_cast<std::size_t>(cut.run)];
      Ticks at = run.first;
      std::uint64_t carried = run.remainder;
      std::uint32_t before = 0;
      while (before < run.count && at < when) {
        run.next(at, carried);
        ++before;
      }
      if (before < run.count) {
        SampleRun rest = run;
        rest.skip(before);
        run.count = before;
        changes_.insert(changes_.begin(), LevelChange{rest.first, cut.level, static_cast<std::int32_t>(spareRuns_.size())});
        cut.level = spareLevels_[run.offset + before - 1];
        spareRuns_.push_back(rest);
      }
    }
    for (LevelChange& c : out.changes)
      if (c.run != kNoRun) appendRun(spareRuns_[static_cast<std::size_t>(c.run)], spareLevels_, out.runs, out.runLevels, c);
    for (LevelChange& c : changes_)
      if (c.run != kNoRun) appendRun(spareRuns_[static_cast<std::size_t>(c.run)], spareLevels_, runs_, runLevels_, c);
  }

  // Copies `run` and its levels out of `levels` into `runs` and `runLevels`, and points `entry`
  // at the copy.
  static void appendRun(SampleRun run, const std::vector<std::int16_t>& levels, std::vector<SampleRun>& runs,
                        std::vector<std::int16_t>& runLevels, LevelChange& entry) {
    const auto from = levels.begin() + run.offset;
    run.offset = static_cast<std::uint32_t>(runLevels.size());
    runLevels.insert(runLevels.end(), from, from + run.count);
    entry.run = static_cast<std::int32_t>(runs.size());
    runs.push_back(run);
  }

  std::int32_t start_;
  std::int32_t last_;
  Ticks lastTime_ = 0;
  std::vector<LevelChange> changes_;
  std::size_t head_ = 0;
  std::vector<SampleRun> runs_;
  std::vector<std::int16_t> runLevels_;
  // Buffers runs are shared out from (kept for their capacity).
  std::vector<SampleRun> spareRuns_;
  std::vector<std::int16_t> spareLevels_;
  LevelSlice consumed_;  // what consumeUntil takes and drops (kept for its buffers)
};

}  // namespace pc
