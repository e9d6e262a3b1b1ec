// The sequencer and the mixer in time: ticks of tempo x 2 / 5 per second laid over the output
// frames, so that each tick's changes start at their exact frame.
#pragma once

#include <cstdint>

#include "soundkit/sequencer.h"
#include "soundkit/voice_mixer.h"

namespace soundkit {

class KitPlayer {
 public:
  void configure(std::uint32_t outputRateHz, int channels, bool stereo) { mixer_.configure(outputRateHz, channels, stereo); }
  void play(const ModuleRecord* module, bool loop);
  void stop();

  // Renders `frames` frames (silence when nothing plays) into unsigned 8-bit samples.
  void renderUnsigned8(std::uint8_t* out, std::size_t frames);
  void renderSigned16(std::int16_t* out, std::size_t frames);

  Sequencer& sequencer() { return sequencer_; }
  const VoiceMixer& mixer() const { return mixer_; }
  std::uint64_t ticksPlayed() const { return ticks_; }

 private:
  void render(std::size_t frames);

  Sequencer sequencer_;
  VoiceMixer mixer_;
  std::uint32_t framesLeftInTick_ = 0;
  std::uint32_t tickRemainder_ = 0;
  std::uint64_t ticks_ = 0;
};

}  // namespace soundkit
