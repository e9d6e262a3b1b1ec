// The ULT effect translation into the common effect numbering. A ULT event carries two
// commands: the low nibble of its effect byte with the event's fourth byte, and the high nibble
// with the fifth byte; the high one acts first. ULT commands never shorten a pattern.
#pragma once

#include <cstdint>

#include "brellix/readers/mod_effect.h"

namespace brellix {

// One command with its parameter; command 0xE takes its sub-command from the parameter's high
// nibble.
EffectCode translateUltCommand(std::uint8_t command, std::uint8_t parameter);

// Both commands of one event in a cell, which holds one effect: a set volume moves to the
// volume column; a row-wide command (position jump, pattern break, speed or tempo) beside a
// channel command is handed back to go into a free effect slot of the same row in another
// channel; a tone portamento or vibrato that only goes on (parameter 0, no note) joins a
// volume slide in their combined effect. Where two commands still meet, the later one (the low
// nibble's) stays: of the same command it is also the one that counts.
struct UltCellEffects {
  EffectCode effect;
  std::uint8_t volumeColumn = 0;  // 0 = none, else volume + 1
  EffectCode rowWide;             // effect 0: nothing left to place
  bool lost = false;              // a command found no place in the cell
};
UltCellEffects translateUltEffects(std::uint8_t effects, std::uint8_t parameter, std::uint8_t secondParameter,
                                   bool hasNote);

}  // namespace brellix
