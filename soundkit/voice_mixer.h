// Renders the sequencer's voices into 16-bit stereo (or mono) frames: each voice resampled
// with linear interpolation, weighted by its level and panning, summed at 32 bits and
// saturated to 16 bits where the sides are finished.
#pragma once

#include <cstdint>
#include <vector>

#include "soundkit/sequencer.h"

namespace soundkit {

class VoiceMixer {
 public:
  // `channels` sets the headroom: the sum of half of them at full level fills the range.
  void configure(std::uint32_t outputRateHz, int channels, bool stereo);
  std::uint32_t outputRateHz() const { return rateHz_; }
  bool stereo() const { return stereo_; }

  // Adds `frames` frames of every active voice of `sequencer` into the accumulators from
  // `offset` on, moving the voices along.
  void mixVoices(Sequencer& sequencer, std::size_t offset, std::size_t frames);
  // Clears the accumulators for a block of `frames` frames.
  void beginBlock(std::size_t frames);
  // The block as unsigned 8-bit samples (interleaved left, right in stereo).
  void finishUnsigned8(std::uint8_t* out) const;
  // The block as signed 16-bit samples (interleaved in stereo).
  void finishSigned16(std::int16_t* out) const;

 private:
  void mixVoice(Voice& v, std::int32_t leftGain, std::int32_t rightGain, std::uint32_t step, std::int32_t* left,
                std::int32_t* right, std::size_t frames);
  std::int32_t finished(std::int32_t sum) const;

  std::uint32_t rateHz_ = 22000;
  int shift_ = 6;
  bool stereo_ = true;
  std::size_t frames_ = 0;
  std::vector<std::int32_t> left_;
  std::vector<std::int32_t> right_;
};

}  // namespace soundkit
