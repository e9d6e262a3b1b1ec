// Allocation of a module's arrays out of the kit, counted in the header's size.
#include "sorvante/readers/reader_context.h"

#include "sorvante/readers/load_codes.h"

namespace sorvante {

namespace {
// The track table gets four entries beyond the track count, all of them counted in the module's
// size.
constexpr std::uint32_t kSpareTrackEntries = 4;
}

// The size grows only when the kit returns a block, and by countedBytes, the record layout's size,
// not by count x size.
void* ReaderContext::allocate(std::uint32_t count, std::uint32_t size, std::uint32_t countedBytes) {
  void* block = kit.KitAllocZero(count, size);
  if (block) module.size += countedBytes;
  return block;
}

// Readers may ask for more array entries than they count, as the ULT reader does by asking for at
// least one.
std::int16_t ReaderContext::allocateInstruments(std::uint8_t arrayCount, std::uint8_t count) {
  void* block = allocate(arrayCount, sizeof(soundkit::InstrumentRecord), std::uint32_t{count} * soundkit::kInstrumentBytes);
  if (!block) return load::kOutOfMemory;
  module.instruments = static_cast<soundkit::InstrumentRecord*>(block);
  module.instrumentCount = count;
  return load::kLoaded;
}

std::int16_t ReaderContext::allocatePositions(std::uint8_t count) {
  module.positionCount = count;
  // Zero positions store the count and allocate nothing, leaving positions untouched.
  if (count == 0) return load::kLoaded;
  void* block = allocate(count, sizeof(soundkit::PositionRecord), std::uint32_t{count} * soundkit::kPositionBytes);
  if (!block) return load::kOutOfMemory;
  module.positions = static_cast<soundkit::PositionRecord*>(block);
  return load::kLoaded;
}

std::int16_t ReaderContext::allocateTrackTable(std::uint16_t trackCount) {
  const std::uint32_t entries = std::uint32_t{trackCount} + kSpareTrackEntries;
  void* block = allocate(entries, sizeof(soundkit::Track*), entries * soundkit::kPointerBytes);
  if (!block) return load::kOutOfMemory;
  module.trackTable = static_cast<soundkit::Track**>(block);
  module.trackCount = trackCount;
  // Kept so trackTableEntries() reports the table's full length, spares included.
  trackTableEntries_ = entries;
  return load::kLoaded;
}

}  // namespace sorvante
