// How long a ModuleRecord plays, walked from its rows, speeds, tempos, breaks and jumps apart
// from the kit: a row lasts `speed` ticks of 5 / (2 x tempo) seconds; without loop mode a jump
// to the same or an earlier position is ignored and the song ends after its last position.
#pragma once

#include <algorithm>
#include <optional>

#include "soundkit/module_record.h"

namespace sorvante::testing {

// How long the positions up to the last one with any track play: positions after it are
// silent (notes still sounding ring on and then stop), and a capture ends with the sound.
inline int audiblePositions(const soundkit::ModuleRecord& m) {
  int last = 0;
  for (int p = 0; p < m.positionCount; ++p)
    for (int c = 0; c < m.channelCount; ++c)
      if (m.positions[p].tracks[c].track) last = p + 1;
  return last;
}

inline double songSeconds(const soundkit::ModuleRecord& m, int positionLimit = 256) {
  double seconds = 0;
  int speed = m.speed, tempo = m.tempo;
  int position = 0, row = 0;
  while (position < std::min<int>(m.positionCount, positionLimit)) {
    std::optional<int> next;
    for (int c = 0; c < m.channelCount; ++c) {
      const soundkit::Track* track = m.positions[position].tracks[c].track;
      if (!track) continue;
      for (std::uint16_t e = 0; e + 1 < soundkit::trackEventCount(track); ++e) {
        const soundkit::TrackEvent& event = soundkit::trackEvent(track, e);
        if (event.row != row) continue;
        if (event.code == soundkit::code::kSetSpeed && event.argument) speed = event.argument;
        if (event.code == soundkit::code::kSetTempo && event.argument) tempo = event.argument;
        if (event.code == soundkit::code::kPatternBreak) next = next.value_or(position + 1);
        if (event.code == soundkit::code::kPositionJump && event.argument > position) next = event.argument;
      }
    }
    seconds += speed * 2.5 / tempo;
    if (next) {
      position = *next;
      row = 0;
    } else if (++row == soundkit::kRowsPerPosition) {
      ++position;
      row = 0;
    }
  }
  return seconds;
}

}  // namespace sorvante::testing
