// The mixing loop: one voice at a time over a run of frames, with the sample's end or loop
// end worked out per run so that the inner loop has no test but its count.
#include "soundkit/voice_mixer.h"

#include <algorithm>

namespace soundkit {

namespace {
constexpr std::uint32_t kFractionBits = 16;
constexpr std::uint64_t kOne = std::uint64_t{1} << kFractionBits;
}  // namespace

void VoiceMixer::configure(std::uint32_t outputRateHz, int channels, bool stereo) {
  rateHz_ = outputRateHz ? outputRateHz : 1;
  stereo_ = stereo;
  // One voice at full level and full panning gives about 2^20 per side; half the channels
  // together fill the 16-bit range.
  int half = std::max(1, channels / 2);
  shift_ = 5;
  while (half > 1) {
    ++shift_;
    half = (half + 1) / 2;
  }
}

void VoiceMixer::beginBlock(std::size_t frames) {
  frames_ = frames;
  if (left_.size() < frames) {
    left_.resize(frames);
    right_.resize(frames);
  }
  std::fill_n(left_.begin(), frames, 0);
  std::fill_n(right_.begin(), frames, 0);
}

void VoiceMixer::mixVoices(Sequencer& sequencer, std::size_t offset, std::size_t frames) {
  const int global = sequencer.globalVolume();
  for (int i = 0; i < sequencer.channelCount(); ++i) {
    ChannelState& c = sequencer.channel(i);
    Voice& v = c.voice;
    if (!v.active || !v.data) continue;
    const std::int32_t level = c.playVolume * global / kMaxVolume;  // 0..64
    if (level == 0) {
      // Silent voices still move on, so that they come back in the right place.
      const std::uint64_t step = (std::uint64_t{v.rateHz} * kMiddlePeriod << kFractionBits) / (std::uint64_t{static_cast<std::uint32_t>(c.playPeriod)} * rateHz_);
      mixVoice(v, 0, 0, static_cast<std::uint32_t>(std::min<std::uint64_t>(step, 0xFFFFFFFFu)), nullptr, nullptr, frames);
      continue;
    }
    const std::int32_t leftGain = level * (kPanRight - c.panning);   // 0..8064
    const std::int32_t rightGain = level * (kPanRight + c.panning);
    const std::uint64_t step = (std::uint64_t{v.rateHz} * kMiddlePeriod << kFractionBits) / (std::uint64_t{static_cast<std::uint32_t>(c.playPeriod)} * rateHz_);
    mixVoice(v, leftGain, rightGain, static_cast<std::uint32_t>(std::min<std::uint64_t>(step, 0xFFFFFFFFu)), left_.data() + offset,
             right_.data() + offset, frames);
  }
}

void VoiceMixer::mixVoice(Voice& v, std::int32_t leftGain, std::int32_t rightGain, std::uint32_t step, std::int32_t* left,
                          std::int32_t* right, std::size_t frames) {
  const std::uint8_t* data = v.data;
  const bool loops = v.loopEnd != 0;
  const std::uint32_t end = loops ? v.loopEnd : v.length;
  std::uint64_t pos = v.position;
  std::size_t done = 0;
  while (done < frames) {
    std::uint32_t index = static_cast<std::uint32_t>(pos >> kFractionBits);
    if (index >= end) {
      if (!loops) {
        v.active = false;
        break;
      }
      const std::uint32_t loopLength = v.loopEnd - v.loopStart;
      const std::uint64_t over = pos - (std::uint64_t{end} << kFractionBits);
      pos = (std::uint64_t{v.loopStart} << kFractionBits) + over % (std::uint64_t{loopLength} << kFractionBits);
      continue;
    }
    // Frames whose sample and its successor both lie before the end: no checks inside.
    std::size_t run = 0;
    const std::uint64_t safeEnd = std::uint64_t{end - 1} << kFractionBits;
    if (pos < safeEnd) run = static_cast<std::size_t>((safeEnd - pos + step - 1) / (step ? step : 1));
    if (step == 0) run = frames - done;
    run = std::min(run, frames - done);
    if (run > 0) {
      if (left) {
        for (std::size_t k = 0; k < run; ++k) {
          const std::uint32_t i = static_cast<std::uint32_t>(pos >> kFractionBits);
          const std::int32_t frac = static_cast<std::int32_t>((pos >> 8) & 0xFF);
          const std::int32_t s0 = data[i] - 128;
          const std::int32_t s1 = data[i + 1] - 128;
          const std::int32_t s = (s0 << 8) + (s1 - s0) * frac;  // 16-bit
          left[done + k] += (s * leftGain) >> 8;
          right[done + k] += (s * rightGain) >> 8;
          pos += step;
        }
      } else {
        pos += std::uint64_t{step} * run;
      }
      done += run;
      continue;
    }
    // The last sample before the end: its successor is the loop start, or itself.
    const std::int32_t s0 = data[index] - 128;
    const std::int32_t s1 = (loops ? data[v.loopStart] : data[index]) - 128;
    const std::int32_t frac = static_cast<std::int32_t>((pos >> 8) & 0xFF);
    const std::int32_t s = (s0 << 8) + (s1 - s0) * frac;
    if (left) {
      left[done] += (s * leftGain) >> 8;
      right[done] += (s * rightGain) >> 8;
    }
    pos += step;
    ++done;
  }
  v.position = pos;
}

std::int32_t VoiceMixer::finished(std::int32_t sum) const {
  const std::int32_t v = sum >> shift_;
  return v < -32768 ? -32768 : v > 32767 ? 32767 : v;
}

void VoiceMixer::finishUnsigned8(std::uint8_t* out) const {
  if (stereo_) {
    for (std::size_t i = 0; i < frames_; ++i) {
      out[2 * i] = static_cast<std::uint8_t>((finished(left_[i]) >> 8) + 128);
      out[2 * i + 1] = static_cast<std::uint8_t>((finished(right_[i]) >> 8) + 128);
    }
  } else {
    for (std::size_t i = 0; i < frames_; ++i)
      out[i] = static_cast<std::uint8_t>((finished((left_[i] + right_[i]) / 2) >> 8) + 128);
  }
}

void VoiceMixer::finishSigned16(std::int16_t* out) const {
  if (stereo_) {
    for (std::size_t i = 0; i < frames_; ++i) {
      out[2 * i] = static_cast<std::int16_t>(finished(left_[i]));
      out[2 * i + 1] = static_cast<std::int16_t>(finished(right_[i]));
    }
  } else {
    for (std::size_t i = 0; i < frames_; ++i) out[i] = static_cast<std::int16_t>(finished((left_[i] + right_[i]) / 2));
  }
}

}  // namespace soundkit
