// One channel's resampling voice: position and 16.8 fixed-point step through a sample's
// first data block, its level, and its loop; the per-frame mixing loop into a block column.
#pragma once

#include <cstdint>
#include <span>

#include "brellix/mixer/mix_frame.h"

namespace brellix {

// What a voice plays from: the sample's header values and its first data block.
struct VoiceSource {
  std::uint32_t length = 0;
  std::uint32_t loopStart = 0;
  std::uint32_t loopLength = 0;
  const std::int8_t* data = nullptr;  // signed 8-bit, min(length, 65520) bytes
};

struct Voice {
  static constexpr std::uint8_t kEnabled = 0x02;
  static constexpr std::uint8_t kLooped = 0x04;
  static constexpr std::uint8_t kEnded = 0x40;
  static constexpr std::uint32_t kMaxBlockBytes = 65520;

  std::uint8_t flags = 0;
  std::uint8_t fraction = 0;
  const std::int8_t* data = nullptr;
  std::uint16_t dataBytes = 0;  // bytes of `data` that exist: reads beyond are silence
  std::uint16_t position = 0;
  std::uint16_t end = 0;
  std::uint8_t stepFraction = 0;
  std::uint16_t stepInteger = 0;
  std::uint8_t level = 0;
  std::uint16_t loopEnd = 0;
  std::uint16_t loopLength = 0;

  bool enabled() const { return (flags & kEnabled) != 0; }
  bool looped() const { return (flags & kLooped) != 0; }
  bool ended() const { return (flags & kEnded) != 0; }
};

// Clears the voice and, given a source, sets it up to play from its first byte. Loops shorter
// than 4 bytes play the sample once.
void startVoice(Voice& voice, const VoiceSource* source);

// Mixes `frames.size()` frames of the voice into column `column`: exact zeros for a disabled,
// ended or silent voice; an unlooped end inside the block silences the frames after it.
// `knownZero` leading frames of the column are zero already (they are not written again);
// returns how many leading frames are zero afterwards: all of them when the voice was silent,
// none once it has played.
std::size_t mixVoice(Voice& voice, std::span<MixFrame> frames, int column, std::size_t knownZero = 0);

// Level from the channel's master volume and volume, shared out over the channel count.
constexpr std::uint8_t voiceLevel(std::uint8_t masterVolume, std::uint8_t volume, std::uint8_t channelCount) {
  std::uint16_t scaled = static_cast<std::uint16_t>((masterVolume * volume) >> 4);
  std::uint16_t share = static_cast<std::uint16_t>((channelCount + 1) & ~1);
  if (share == 0) share = 1;
  std::uint16_t level = static_cast<std::uint16_t>(scaled / share);
  return static_cast<std::uint8_t>(level > 127 ? 127 : level);
}

// 16.8 step for a scaled period at a block rate: 3,584,000 / period sample bytes per second.
struct VoiceStep {
  std::uint8_t fraction = 0;
  std::uint16_t integer = 0;
};
constexpr VoiceStep voiceStep(std::uint16_t scaledPeriod, std::uint16_t blockRateHz) {
  std::uint32_t divisor = std::uint32_t{scaledPeriod == 0 ? std::uint16_t{1} : scaledPeriod} * (blockRateHz == 0 ? 1u : blockRateHz);
  std::uint32_t quotient = 0x36B00000u / divisor;
  return VoiceStep{static_cast<std::uint8_t>(quotient & 0xFF), static_cast<std::uint16_t>((quotient >> 8) & 0xFFFF)};
}

// Period played for a sample with the given pitch scale; a zero denominator leaves it unscaled.
constexpr std::uint16_t scaledPeriodOf(std::uint16_t period, std::uint16_t numerator, std::uint16_t denominator) {
  if (denominator == 0) return period;
  return static_cast<std::uint16_t>(std::uint32_t{period} * numerator / denominator);
}

}  // namespace brellix
