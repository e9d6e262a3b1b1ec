// One channel's column of one pattern, stored compactly as a note block and an effect block
// that each hold only the rows from their first non-empty one to their last.
#pragma once

#include <cstdint>

#include "brellix/model/cell.h"
#include "memory/memory_pool.h"

namespace brellix {

class Track {
 public:
  explicit Track(memory::MemoryPool& blocks) : blocks_(blocks) {}
  ~Track() { releaseBlocks(); }
  Track(const Track&) = delete;
  Track& operator=(const Track&) = delete;
  bool valid() const { return true; }

  // Replaces the track's contents with `cells` (row indices 0..254; index 255 is not kept,
  // since no pattern plays a 256th row). False when a block could not be allocated: the
  // track then reads as empty.
  bool build(const TrackCells& cells);

  // The cell of 1-based `row`; a zero cell outside the stored rows.
  Cell cellAtRow(int row) const;

  // Block headers (0 when the block is missing), for inspection.
  bool hasNoteBlock() const { return notes_ != nullptr; }
  bool hasEffectBlock() const { return effects_ != nullptr; }
  std::uint8_t noteFirstRow() const { return notes_ ? notes_[0] : 0; }
  std::uint8_t noteCount() const { return notes_ ? notes_[1] : 0; }
  std::uint8_t effectFirstRow() const { return effects_ ? effects_[0] : 0; }
  std::uint8_t effectCount() const { return effects_ ? effects_[1] : 0; }

 private:
  void releaseBlocks();

  memory::MemoryPool& blocks_;
  // Note block: first row index, entry count, then 4 bytes per row (instrument, period low,
  // period high, volume). Effect block: first row index, entry count, then 2 bytes per row.
  std::uint8_t* notes_ = nullptr;
  std::uint8_t* effects_ = nullptr;
};

}  // namespace brellix
