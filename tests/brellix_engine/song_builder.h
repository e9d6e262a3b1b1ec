// Small songs built in code for the playback tests: patterns of a few rows, an order list and
// looping samples, written straight into the song model.
#pragma once

#include <cstring>
#include <vector>

#include "brellix/model/module.h"

namespace brellix::test {

struct NoteCell {
  int channel = 1;
  int row = 1;
  Cell cell;
};

class SongBuilder {
 public:
  SongBuilder(Module& module, std::uint8_t channels, std::uint8_t speed = 6, std::uint8_t tempo = 125)
      : module_(module) {
    module_.channelCount = channels;
    module_.initialSpeed = speed;
    module_.initialTempo = tempo;
  }

  // Pattern `number` with `rows` rows and the given cells (one track per channel).
  SongBuilder& pattern(std::uint8_t number, std::uint8_t rows, const std::vector<NoteCell>& cells = {}) {
    Pattern* p = module_.patternAt(number);
    p->setRowCount(rows);
    for (int c = 1; c <= module_.channelCount; ++c) {
      TrackCells column{};
      bool any = false;
      for (const NoteCell& n : cells) {
        if (n.channel != c) continue;
        column[static_cast<std::size_t>(n.row - 1)] = n.cell;
        any = true;
      }
      if (!any) continue;
      std::uint16_t trackNumber = nextTrack_++;
      module_.trackAt(trackNumber)->build(column);
      p->setTrackNumber(c, trackNumber);
    }
    return *this;
  }

  SongBuilder& orders(const std::vector<std::uint8_t>& patterns, std::uint16_t restart = 0) {
    for (std::size_t i = 0; i < patterns.size(); ++i) module_.setPatternNumberAt(static_cast<int>(i + 1), patterns[i]);
    module_.songLength = static_cast<std::uint16_t>(patterns.size());
    module_.restartOrder = restart;
    return *this;
  }

  // A looped square-ish sample of `length` bytes at full volume unless given.
  SongBuilder& sample(std::uint16_t number, std::uint32_t length, std::uint8_t volume = 64, bool looped = true) {
    SampleHeader header;
    header.length = length;
    header.loopStart = 0;
    header.loopLength = looped ? length : 0;
    header.volume = volume;
    header.rateNumerator = 8363;
    header.rateDenominator = 8363;
    header.data = static_cast<std::int8_t*>(module_.blocks().allocate(length));
    for (std::uint32_t i = 0; i < length; ++i) header.data[i] = static_cast<std::int8_t>(i % 16 < 8 ? 100 : -100);
    module_.sampleAt(number)->setHeader(&header);
    return *this;
  }

 private:
  Module& module_;
  std::uint16_t nextTrack_ = 1;
};

inline Cell note(std::uint16_t period, std::uint8_t instrument = 0, std::uint8_t effect = 0, std::uint8_t parameter = 0,
                 std::uint8_t volumeColumn = 0) {
  Cell c;
  c.period = period;
  c.instrument = instrument;
  c.effect = effect;
  c.parameter = parameter;
  c.volume = volumeColumn;
  return c;
}

inline Cell command(std::uint8_t effect, std::uint8_t parameter) { return note(0, 0, effect, parameter); }

}  // namespace brellix::test
