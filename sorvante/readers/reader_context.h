// What every reader works with: the kit (all module memory comes from it), the open file, the
// module whose header recognition has preset, the skip flag of -s, and the pattern-used map.
// The allocation helpers count each block in the header's size as the record's layout sizes it.
#pragma once

#include <array>
#include <cstdint>

#include "sorvante/readers/module_file.h"
#include "soundkit/module_record.h"
#include "soundkit/sound_kit.h"

namespace sorvante {

struct ReaderContext {
  ReaderContext(soundkit::SoundKit& kit, ModuleFile& file, soundkit::ModuleRecord& module, bool skipUnused)
      : kit(kit), file(file), module(module), skipUnused(skipUnused) {}

  soundkit::SoundKit& kit;
  ModuleFile& file;
  soundkit::ModuleRecord& module;
  bool skipUnused = false;
  // One flag per source pattern, set for every pattern the song's order list plays.
  std::array<bool, 256> patternUsed{};

  // count x size zeroed bytes from the kit, `countedBytes` of them added to the module's size;
  // null when the kit has no block that large.
  void* allocate(std::uint32_t count, std::uint32_t size, std::uint32_t countedBytes);

  // The instrument array (room for `arrayCount`, `count` of them counted and in use), the
  // position records and the track table (track count + 4 entries). Each returns a load code.
  std::int16_t allocateInstruments(std::uint8_t arrayCount, std::uint8_t count);
  std::int16_t allocatePositions(std::uint8_t count);
  std::int16_t allocateTrackTable(std::uint16_t trackCount);
  std::uint32_t trackTableEntries() const { return trackTableEntries_; }

 private:
  std::uint32_t trackTableEntries_ = 0;
};

}  // namespace sorvante
