// Periods for note numbers read from files whose note range reaches past the period table:
// such notes keep their pitch class and sound in the table's top octave.
#pragma once

#include <cstdint>

#include "brellix/engine/pitch_tables.h"

namespace brellix {

// `noteIndex` counts from 0 = the table's first entry. An index past the last entry moves
// down by whole octaves until it fits, so no note ever reads outside the table.
constexpr std::uint16_t periodOfNoteIndex(unsigned noteIndex) {
  constexpr unsigned kEntries = static_cast<unsigned>(PeriodTable.size());
  while (noteIndex >= kEntries) noteIndex -= 12;
  return PeriodTable[noteIndex];
}

static_assert(periodOfNoteIndex(12) == 856 && periodOfNoteIndex(83) == 14);
static_assert(periodOfNoteIndex(84) == 27 && periodOfNoteIndex(95) == 14 && periodOfNoteIndex(96) == 27);

}  // namespace brellix
