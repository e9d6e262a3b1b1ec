// Row and tick handlers of the common effect numbers, acting on a channel's state and the
// song position.
#pragma once

#include <cstdint>

#include "brellix/engine/channel_state.h"

namespace brellix {

// The parts of a cell the effect handlers read.
struct RowCommand {
  std::uint16_t period = 0;  // 0 = no note
  std::uint8_t effect = 0;
  std::uint8_t parameter = 0;
};

// Runs once when the row is fetched, after the sample and volume handling.
void rowEffect(ChannelState& channel, SongPosition& position, const RowCommand& command);

// Runs on each later frame of the row (and on the row's own frame for modules that ask for
// it); effect numbers above 35 are ignored.
void tickEffect(ChannelState& channel);

}  // namespace brellix
