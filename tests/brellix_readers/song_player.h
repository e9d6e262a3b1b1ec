// Plays a loaded module through the sequencer and the mixer without a device, frame by frame,
// and reports whether it reached its end (or looped back) and whether it made any sound.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "brellix/engine/sequencer.h"
#include "brellix/mixer/mixer.h"
#include "brellix/model/module.h"
#include "brellix/timer/rate_rounding.h"

namespace brellix::testing {

struct PlayResult {
  bool started = false;
  bool ended = false;    // the song stopped at its end
  bool looped = false;   // the song went back to an earlier row (its restart or a jump)
  bool sound = false;    // some channel word of some block was not 0
  std::uint16_t soundingChannels = 0;  // bit c - 1: channel c made sound
  std::uint32_t rowsFetched = 0;
  std::uint32_t frames = 0;
  int highestOrder = 0;
};

inline PlayResult playSong(const brellix::Module& module, std::uint32_t maxFrames) {
  using namespace brellix;
  std::uint16_t underruns = 0;
  Mixer mixer{MixerLinks{[](std::uint16_t r) { return roundTimerRate(r); }, [] {}, &underruns,
                         [](std::uint32_t size) { return std::malloc(size); }, [](void* p, std::uint32_t) { std::free(p); }}};
  Sequencer sequencer{mixer};
  PlayResult result;
  if (!mixer.allocateBlocks()) return result;
  mixer.resetRing();
  mixer.setRate(12000);
  mixer.refreshBlockGeometry();
  if (!sequencer.beginSong(module, false)) return result;
  result.started = true;
  sequencer.setPlaying(true);
  int lastOrder = 0, lastRow = 0;
  for (; result.frames < maxFrames; ++result.frames) {
    const std::uint32_t rowsBefore = sequencer.rowsFetched();
    sequencer.frameStep();
    while (MixBlock* block = mixer.nextFullBlock()) {
      for (std::uint16_t f = 0; f < block->frameCount; ++f) {
        for (int c = 0; c < kMixChannels; ++c) {
          if (block->frames[f].words[static_cast<std::size_t>(c)] != 0) result.soundingChannels |= static_cast<std::uint16_t>(1u << c);
        }
      }
      result.sound = result.soundingChannels != 0;
      block->busy = 0;
    }
    if (!sequencer.playing()) {
      result.ended = true;
      break;
    }
    if (sequencer.rowsFetched() != rowsBefore) {
      const int order = sequencer.playedOrder(), row = sequencer.playedRow();
      if (order < lastOrder || (order == lastOrder && row <= lastRow)) {
        result.looped = true;
        break;
      }
      lastOrder = order;
      lastRow = row;
      if (order > result.highestOrder) result.highestOrder = order;
    }
  }
  result.rowsFetched = sequencer.rowsFetched();
  mixer.freeBlocks();
  return result;
}

}  // namespace brellix::testing
