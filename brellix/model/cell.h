// The unit of pattern data: one channel's note, volume and effect on one row.
#pragma once

#include <array>
#include <cstdint>

namespace brellix {

struct Cell {
  std::uint8_t instrument = 0;  // sample number, 0 = none
  std::uint16_t period = 0;     // 0 = no note
  std::uint8_t volume = 0;      // volume column: 0 = none, else volume + 1 (1..65)
  std::uint8_t effect = 0;      // common effect number, 0 = none
  std::uint8_t parameter = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// One channel's cells for row indices 0..255, the input of Track::build.
using TrackCells = std::array<Cell, 256>;

}  // namespace brellix
