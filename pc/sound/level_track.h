// A piecewise-constant signal in virtual time: the level written at a time holds until the next
// change. Sound sources and mixer gains are kept this way until the renderer has read them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "pc/virtual_time.h"

namespace pc {

struct LevelChange {
  Ticks time = 0;
  std::int32_t level = 0;
};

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
    if (pendingCount() > 0 && changes_.back().time == when) {
      changes_.back().level = level;
    } else {
      changes_.push_back(LevelChange{when, level});
    }
    last_ = level;
    lastTime_ = when;
    return true;
  }

  // The level before the first pending change, and the pending changes in time order.
  std::int32_t startLevel() const { return start_; }
  std::span<const LevelChange> pending() const {
    return std::span<const LevelChange>(changes_).subspan(head_);
  }
  std::size_t pendingCount() const { return changes_.size() - head_; }

  // Hands the start level and the changes before `when` over (as consumeUntil, but the renderer
  // gets them): the pending changes move into `out` with their buffer, and those at or after
  // `when`, usually a few, come back.
  void takeUntil(Ticks when, std::int32_t& start, std::vector<LevelChange>& out) {
    start = start_;
    out.clear();
    if (head_ == 0) {
      out.swap(changes_);
    } else {
      out.assign(changes_.begin() + static_cast<std::ptrdiff_t>(head_), changes_.end());
      changes_.clear();
      head_ = 0;
    }
    auto later = out.end();
    while (later != out.begin() && (later - 1)->time >= when) --later;
    changes_.assign(later, out.end());
    out.erase(later, out.end());
    if (!out.empty()) start_ = out.back().level;
    if (lastTime_ < when) lastTime_ = when;
  }

  // Folds every change before `when` into the start level; later changes stay pending.
  void consumeUntil(Ticks when) {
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
  std::int32_t start_;
  std::int32_t last_;
  Ticks lastTime_ = 0;
  std::vector<LevelChange> changes_;
  std::size_t head_ = 0;
};

}  // namespace pc
