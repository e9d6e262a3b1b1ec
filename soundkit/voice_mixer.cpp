// The mixing loop: one voice at a time over a run of frames, with the sample's end or loop
// end worked out per run so that the inner loop has no test but its count.
#include "soundkit/voice_mixer.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  if (stereo_) std::fill_n(right_.begin(), frames, 0);
}

void VoiceMixer::mixVoices(Sequencer& sequencer, std::size_t offset, std::size_t frames) {
  const int global = sequencer.globalVolume();
  for (int i = 0; i < sequencer.channelCount(); ++i) {
    ChannelState& c = sequencer.channel(i);
    Voice& v = c.voice;
    if (!v.active || !v.data) continue;
    const std::int32_t level = c.playVolume * global / kMaxVolume;  // 0..64
    const std::uint64_t exactStep =
        (std::uint64_t{v.rateHz} * kMiddlePeriod << kFractionBits) / (std::uint64_t{static_cast<std::uint32_t>(c.playPeriod)} * rateHz_);
    const auto step = static_cast<std::uint32_t>(std::min<std::uint64_t>(exactStep, 0xFFFFFFFFu));
    if (level == 0) {
      // Silent voices still move on, so that they come back in the right place.
      mixVoice(v, 0, 0, step, nullptr, nullptr, frames);
      continue;
    }
    const std::int32_t leftGain = level * (kPanRight - c.panning);   // 0..8064
    const std::int32_t rightGain = level * (kPanRight + c.panning);
    mixVoice(v, leftGain, rightGain, step, left_.data() + offset, right_.data() + offset, frames);
  }
}

namespace {

// The frames of a run in which a sample and its successor both lie before the end. One side
// only (a hard-panned voice, or mono output) halves the work.
template <bool BothSides>
std::uint64_t mixRun(const std::uint8_t* data, std::uint64_t pos, std::uint32_t step, std::int32_t gainA, std::int32_t gainB,
                     std::int32_t* a, std::int32_t* b, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    const auto i = static_cast<std::uint32_t>(pos >> kFractionBits);
    const auto frac = static_cast<std::int32_t>((pos >> 8) & 0xFF);
    const std::int32_t s0 = data[i];
    const std::int32_t s = ((s0 - 128) << 8) + (data[i + 1] - s0) * frac;  // 16-bit
    a[k] += (s * gainA) >> 8;
    if constexpr (BothSides) b[k] += (s * gainB) >> 8;
    pos += step;
  }
  return pos;
}

}  // namespace

void VoiceMixer::mixVoice(Voice& v, std::int32_t leftGain, std::int32_t rightGain, std::uint32_t step, std::int32_t* left,
                          std::int32_t* right, std::size_t frames) {
  const std::uint8_t* data = v.data;
  const bool loops = v.loopEnd != 0;
  const std::uint32_t end = loops ? v.loopEnd : v.length;
  // Which accumulators the voice reaches: both, or one of them with its gain.
  const bool oneSide = !stereo_ || leftGain == 0 || rightGain == 0;
  std::int32_t* single = !stereo_ || rightGain == 0 ? left : right;
  const std::int32_t singleGain = !stereo_ ? (leftGain + rightGain) / 2 : (rightGain == 0 ? leftGain : rightGain);
  std::uint64_t pos = v.position;
  std::size_t done = 0;
  while (done < frames) {
    const auto index = static_cast<std::uint32_t>(pos >> kFractionBits);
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
    std::size_t run = frames - done;
    const std::uint64_t safeEnd = std::uint64_t{end - 1} << kFractionBits;
    if (step != 0) run = std::min<std::size_t>(run, pos < safeEnd ? static_cast<std::size_t>((safeEnd - pos + step - 1) / step) : 0);
    else if (pos >= safeEnd) run = 0;
    if (run > 0) {
      if (!left) pos += std::uint64_t{step} * run;
      else if (oneSide) pos = mixRun<false>(data, pos, step, singleGain, 0, single + done, nullptr, run);
      else pos = mixRun<true>(data, pos, step, leftGain, rightGain, left + done, right + done, run);
      done += run;
      continue;
    }
    // The last sample before the end: its successor is the loop start, or itself.
    const std::int32_t s0 = data[index] - 128;
    const std::int32_t s1 = (loops ? data[v.loopStart] : data[index]) - 128;
    const auto frac = static_cast<std::int32_t>((pos >> 8) & 0xFF);
    const std::int32_t s = (s0 << 8) + (s1 - s0) * frac;
    if (left) {
      if (oneSide) {
        single[done] += (s * singleGain) >> 8;
      } else {
        left[done] += (s * leftGain) >> 8;
        right[done] += (s * rightGain) >> 8;
      }
    }
    pos += step;
    ++done;
  }
  v.position = pos;
}

std::int32_t VoiceMixer::finished(std::int32_t sum) const { return std::clamp(sum >> shift_, -32768, 32767); }

// Eight frames at a time where SSE2 is there: the shift, the saturation to 16 bits (a signed
// pack saturates exactly as the clamp does) and, for 8-bit output, the high byte made unsigned.
#if defined(__SSE2__)
namespace {

// Sums k..k+7 shifted down and saturated to 16 bits.
__m128i saturated16(const std::int32_t* sums, std::size_t k, __m128i shift) {
  const __m128i low = _mm_sra_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + k)), shift);
  const __m128i high = _mm_sra_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + k + 4)), shift);
  return _mm_packs_epi32(low, high);
}

// 16-bit samples as unsigned 8-bit ones: the high byte with its sign bit flipped.
__m128i unsigned8(__m128i low, __m128i high) {
  const __m128i flip = _mm_set1_epi16(128);
  return _mm_packus_epi16(_mm_add_epi16(_mm_srai_epi16(low, 8), flip), _mm_add_epi16(_mm_srai_epi16(high, 8), flip));
}

}  // namespace
#endif

void VoiceMixer::finishUnsigned8(std::uint8_t* out) const {
  // Saturated to 16 bits, then the high byte with its sign bit flipped.
  auto byteOf = [this](std::int32_t sum) { return static_cast<std::uint8_t>((finished(sum) >> 8) + 128); };
  const std::int32_t* left = left_.data();
  const std::int32_t* right = right_.data();
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i count = _mm_cvtsi32_si128(shift_);
  if (stereo_) {
    for (; i + 8 <= frames_; i += 8) {
      const __m128i l = saturated16(left, i, count);
      const __m128i r = saturated16(right, i, count);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), unsigned8(_mm_unpacklo_epi16(l, r), _mm_unpackhi_epi16(l, r)));
    }
  } else {
    for (; i + 16 <= frames_; i += 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), unsigned8(saturated16(left, i, count), saturated16(left, i + 8, count)));
    }
  }
#endif
  if (stereo_) {
    for (; i < frames_; ++i) {
      out[2 * i] = byteOf(left[i]);
      out[2 * i + 1] = byteOf(right[i]);
    }
  } else {
    for (; i < frames_; ++i) out[i] = byteOf(left[i]);
  }
}

void VoiceMixer::finishSigned16(std::int16_t* out) const {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i count = _mm_cvtsi32_si128(shift_);
  if (stereo_) {
    for (; i + 8 <= frames_; i += 8) {
      const __m128i l = saturated16(left_.data(), i, count);
      const __m128i r = saturated16(right_.data(), i, count);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi16(l, r));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 8), _mm_unpackhi_epi16(l, r));
    }
  } else {
    for (; i + 8 <= frames_; i += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), saturated16(left_.data(), i, count));
  }
#endif
  if (stereo_) {
    for (; i < frames_; ++i) {
      out[2 * i] = static_cast<std::int16_t>(finished(left_[i]));
      out[2 * i + 1] = static_cast<std::int16_t>(finished(right_[i]));
    }
  } else {
    for (; i < frames_; ++i) out[i] = static_cast<std::int16_t>(finished(left_[i]));
  }
}

}  // namespace soundkit
