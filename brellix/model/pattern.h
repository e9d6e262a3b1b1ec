// A pattern: its row count, the channel count its reader wrote, and one track number per
// channel slot. Tracks are shared, not owned: several slots may name the same track.
#pragma once

#include <cstdint>

#include "memory/memory_pool.h"

namespace brellix {

class Pattern {
 public:
  // A new pattern has `slots` channel slots (all naming the empty track 0) and 0 rows,
  // which the sequencer plays as one empty row.
  Pattern(memory::MemoryPool& blocks, std::uint8_t slots);
  ~Pattern();
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;
  bool valid() const { return block_ != nullptr; }

  std::uint8_t rowCount() const { return block_[0]; }
  void setRowCount(std::uint8_t rows) { block_[0] = rows; }
  std::uint8_t channelCount() const { return block_[1]; }
  void setChannelCount(std::uint8_t channels) { block_[1] = channels; }
  std::uint8_t slotCount() const { return slots_; }

  // Track number of 1-based `channel`; 0 (the empty track) for a channel without a slot.
  std::uint16_t trackNumber(int channel) const;
  // Ignored for a channel without a slot.
  void setTrackNumber(int channel, std::uint16_t track);

 private:
  static constexpr int kHeaderBytes = 4;  // row count, channel count, reserved word
  std::uint32_t blockBytes() const { return kHeaderBytes + 2u * slots_; }

  memory::MemoryPool& blocks_;
  std::uint8_t slots_;
  std::uint8_t* block_ = nullptr;
};

}  // namespace brellix
