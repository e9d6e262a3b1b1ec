// Tick timing across output blocks.
#include "soundkit/kit_player.h"

#include <algorithm>

namespace soundkit {

void KitPlayer::play(const ModuleRecord* module, bool loop) {
  sequencer_.start(module, loop);
  // A zero count makes the next render run a tick at once, so the first row starts at the first
  // frame of the next block.
  framesLeftInTick_ = 0;
  tickRemainder_ = 0;
  ticks_ = 0;
}

void KitPlayer::stop() { sequencer_.stop(); }

void KitPlayer::render(std::size_t frames) {
  mixer_.beginBlock(frames);
  std::size_t done = 0;
  while (done < frames) {
    if (framesLeftInTick_ == 0) {
      // After the song ends, the rest of the block is mixed in one run with no further ticks.
      if (!sequencer_.playing()) {
        mixer_.mixVoices(sequencer_, done, frames - done);
        return;
      }
      sequencer_.tick();
      ++ticks_;
      // A tick lasts rate x 5 / (2 x tempo) frames; the remainder carries to the next.
      const std::uint32_t perTempo = 2u * static_cast<std::uint32_t>(sequencer_.tempo());
      // For example, at 22222 Hz and tempo 125 the divisor is 250. 111110 / 250 gives 444 frames
      // with 110 carried, so ticks average 444.44 frames.
      tickRemainder_ += mixer_.outputRateHz() * 5u;
      framesLeftInTick_ = tickRemainder_ / perTempo;
      tickRemainder_ %= perTempo;
      continue;
    }
    // Each run stops at the end of the block or the end of the tick, whichever comes first.
    const std::size_t run = std::min<std::size_t>(framesLeftInTick_, frames - done);
    mixer_.mixVoices(sequencer_, done, run);
    done += run;
    framesLeftInTick_ -= static_cast<std::uint32_t>(run);
  }
}

void KitPlayer::renderUnsigned8(std::uint8_t* out, std::size_t frames) {
  render(frames);
  mixer_.finishUnsigned8(out);
}

void KitPlayer::renderSigned16(std::int16_t* out, std::size_t frames) {
  render(frames);
  mixer_.finishSigned16(out);
}

}  // namespace soundkit
