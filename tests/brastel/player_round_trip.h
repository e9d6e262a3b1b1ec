// Loads a FAR file the converter wrote into the player's song model and summarises what the
// player found, for comparison with the MOD it came from (round_trip.h).
#pragma once

#include <vector>

#include "brellix/model/module.h"
#include "brellix/readers/load_module.h"
#include "brellix/readers/module_stream.h"
#include "round_trip.h"

namespace brastel::test {

struct PlayerSong {
  SongSummary summary;
  brellix::LoadState loadState = brellix::LoadState::none;
  brellix::FormatId formatId = brellix::FormatId::none;
  std::vector<int> patternRows;  // by pattern number from 1
  // Pattern 1's periods as the player plays them, row by row, 16 channels a row.
  std::vector<std::uint16_t> firstPatternPeriods;
};

inline PlayerSong loadInPlayer(const std::vector<std::uint8_t>& far) {
  memory::Pools pools(32u << 20);
  brellix::PlayerSettings settings;
  settings.halveLongSamples = false;  // the data must come through unchanged
  brellix::Module module(pools, settings);
  module.setFileName("CONVERTD", ".FAR");
  brellix::MemoryStream stream(far);
  brellix::loadModuleFromStream(module, stream);

  PlayerSong song;
  song.loadState = module.loadState;
  song.formatId = module.formatId;
  song.summary.orders = module.songLength;
  song.summary.patterns = module.patternCount() > 0 ? static_cast<int>(module.patternCount()) - 1 : 0;
  for (int p = 1; p <= song.summary.patterns; ++p) {
    const brellix::Pattern* pattern = module.findPattern(static_cast<std::uint16_t>(p));
    song.patternRows.push_back(pattern ? pattern->rowCount() : 0);
  }
  if (const brellix::Pattern* first = module.findPattern(1)) {
    for (int row = 1; row <= first->rowCount(); ++row) {
      for (int channel = 1; channel <= 16; ++channel) {
        const brellix::Track* track = module.findTrack(first->trackNumber(channel));
        song.firstPatternPeriods.push_back(track ? track->cellAtRow(row).period : 0);
      }
    }
  }
  // Samples the file lists have a name (the reader pads even an empty one); the ones
  // created only to reach a higher number have neither name nor data.
  for (std::size_t s = 1; s < module.sampleCount(); ++s) {
    const brellix::Sample* sample = module.findSample(static_cast<std::uint16_t>(s));
    if (!sample || (sample->name().empty() && !sample->header())) continue;
    ++song.summary.samples;
    const brellix::SampleHeader* header = sample->header();
    if (!header) continue;
    std::vector<std::uint8_t> data(header->length);
    for (std::uint32_t i = 0; i < header->length; ++i) data[i] = static_cast<std::uint8_t>(header->byteAt(i));
    song.summary.sampleData[static_cast<int>(s) - 1] = std::move(data);
  }
  return song;
}

}  // namespace brastel::test
