// Track building and cell lookup.
#include "brellix/model/track.h"

#include <cstring>

namespace brellix {

namespace {
// Per-row entry sizes, after a two-byte block header (first row index, entry count).
constexpr int kNoteEntryBytes = 4;
constexpr int kEffectEntryBytes = 2;
constexpr int kBlockHeaderBytes = 2;
// The counters are 8 bits wide: storing row index 255 would wrap the count to 0.
constexpr int kLastStorableRow = 254;

// Only the note fields are checked; effects are tracked separately in their own block.
bool noteEmpty(const Cell& c) { return c.instrument == 0 && c.period == 0 && c.volume == 0; }
}  // namespace

void Track::releaseBlocks() {
  // The size is recomputed from the stored count and must match the size that build allocated.
  if (notes_) blocks_.release(notes_, kBlockHeaderBytes + notes_[1] * kNoteEntryBytes);
  if (effects_) blocks_.release(effects_, kBlockHeaderBytes + effects_[1] * kEffectEntryBytes);
}

bool Track::build(const TrackCells& cells) {
  std::uint8_t first = 0, count = 0, effectFirst = 0, effectCount = 0;
  // first advances only while every row so far is empty, and count reaches to the last non-empty
  // row. For example, rows 3 and 7 set give first 3 and count 5, with rows 4 to 6 stored as empty
  // entries.
  for (int r = 0; r < 256; ++r) {
    const Cell& cell = cells[r];
    // Leading empty rows move the first index on; after 256 empty rows it wraps to 0.
    if (r > kLastStorableRow || noteEmpty(cell)) {
      if (first == r) ++first;
    } else {
      count = static_cast<std::uint8_t>(r - first + 1);
    }
    if (r > kLastStorableRow || cell.effect == 0) {
      if (effectFirst == r) ++effectFirst;
    } else {
      effectCount = static_cast<std::uint8_t>(r - effectFirst + 1);
    }
  }

  releaseBlocks();
  // A block is allocated even when its count is 0, holding only its two-byte header.
  auto* notes = static_cast<std::uint8_t*>(blocks_.allocate(kBlockHeaderBytes + count * kNoteEntryBytes));
  auto* effects = static_cast<std::uint8_t*>(blocks_.allocate(kBlockHeaderBytes + effectCount * kEffectEntryBytes));
  if (!notes || !effects) {
    blocks_.release(notes, kBlockHeaderBytes + count * kNoteEntryBytes);
    blocks_.release(effects, kBlockHeaderBytes + effectCount * kEffectEntryBytes);
    return false;
  }
  notes[0] = first;
  notes[1] = count;
  for (int i = 0; i < count; ++i) {
    const Cell& cell = cells[first + i];
    std::uint8_t* entry = notes + kBlockHeaderBytes + i * kNoteEntryBytes;
    entry[0] = cell.instrument;
    // The period is stored low byte first: 0x01AC becomes 0xAC, 0x01.
    entry[1] = static_cast<std::uint8_t>(cell.period & 0xFF);
    entry[2] = static_cast<std::uint8_t>(cell.period >> 8);
    entry[3] = cell.volume;
  }
  effects[0] = effectFirst;
  effects[1] = effectCount;
  for (int i = 0; i < effectCount; ++i) {
    const Cell& cell = cells[effectFirst + i];
    std::uint8_t* entry = effects + kBlockHeaderBytes + i * kEffectEntryBytes;
    // An empty row between stored rows is kept as a zero entry, its parameter not copied.
    entry[0] = cell.effect;
    entry[1] = cell.effect ? cell.parameter : 0;
  }
  notes_ = notes;
  effects_ = effects;
  return true;
}

Cell Track::cellAtRow(int row) const {
  Cell cell;
  // Converts the 1-based row to the 0-based index the headers use.
  const int i = row - 1;
  // Rows outside either block's stored range leave those fields as the default-constructed Cell.
  if (notes_ && i >= notes_[0] && i < notes_[0] + notes_[1]) {
    const std::uint8_t* entry = notes_ + kBlockHeaderBytes + (i - notes_[0]) * kNoteEntryBytes;
    cell.instrument = entry[0];
    cell.period = static_cast<std::uint16_t>(entry[1] | (entry[2] << 8));
    cell.volume = entry[3];
  }
  if (effects_ && i >= effects_[0] && i < effects_[0] + effects_[1]) {
    const std::uint8_t* entry = effects_ + kBlockHeaderBytes + (i - effects_[0]) * kEffectEntryBytes;
    cell.effect = entry[0];
    cell.parameter = entry[1];
  }
  return cell;
}

}  // namespace brellix
