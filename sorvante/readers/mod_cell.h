// A MOD-style cell (note, instrument, effect and parameter) as the kit's events: what the MOD
// reader writes for each cell, shared by the formats whose effects are MOD's (MTM, "PS16").
#pragma once

#include <cstdint>
#include <optional>

#include "sorvante/readers/track_maker.h"

namespace sorvante {

struct ModCell {
  std::optional<std::uint8_t> note;  // the kit's note number
  std::uint8_t instrument = 0;       // counted from 1; 0 names none
  std::uint8_t effect = 0;
  std::uint8_t parameter = 0;
};

// A volume-slide parameter as a signed step: the high nibble up, else the low nibble down.
std::int8_t modSlideStep(std::uint8_t parameter);

// Writes the events of `cell` at `row`: the instrument (or the restored volume of the same
// instrument), note delay and tone portamento, the note with its volume, then the effect.
// `lastInstrument` is the column's, counted from 0; instruments above `instrumentSlots` (the
// size of the instrument array) select nothing.
void writeModCell(ReaderContext& context, TrackColumn& column, std::uint8_t row, const ModCell& cell,
                  std::optional<std::uint8_t>& lastInstrument, std::uint8_t instrumentSlots);

}  // namespace sorvante
