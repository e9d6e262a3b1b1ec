// Voice start and the mixing loop.
#include "brellix/mixer/voice.h"

#include <algorithm>

namespace brellix {

void startVoice(Voice& voice, const VoiceSource* source) {
  voice = Voice{};
  if (!source) return;
  voice.flags = Voice::kEnabled;
  bool looped = source->loopLength >= 4;
  if (looped) voice.flags |= Voice::kLooped;
  std::uint32_t loopEnd = source->loopStart + source->loopLength;
  if (source->length <= Voice::kMaxBlockBytes) {
    voice.end = static_cast<std::uint16_t>(source->length);
    if (looped) {
      voice.loopLength = static_cast<std::uint16_t>(source->loopLength);
      voice.loopEnd = static_cast<std::uint16_t>(loopEnd);
    }
  } else {
    // Only the first data block is ever played.
    voice.end = static_cast<std::uint16_t>(Voice::kMaxBlockBytes);
    if (looped) {
      if (loopEnd > Voice::kMaxBlockBytes) {
        voice.loopEnd = static_cast<std::uint16_t>(loopEnd - Voice::kMaxBlockBytes);
        voice.loopLength = static_cast<std::uint16_t>(source->loopStart > Voice::kMaxBlockBytes
                                                          ? source->loopLength
                                                          : source->loopLength - Voice::kMaxBlockBytes);
      } else {
        voice.loopLength = static_cast<std::uint16_t>(source->loopLength);
        voice.loopEnd = static_cast<std::uint16_t>(loopEnd);
      }
    }
  }
  voice.data = source->data;
  voice.dataBytes = source->data ? static_cast<std::uint16_t>(std::min(source->length, Voice::kMaxBlockBytes)) : 0;
}

void mixVoice(Voice& voice, std::span<MixFrame> frames, int column) {
  const std::size_t c = static_cast<std::size_t>(column);
  if (!voice.enabled() || voice.ended() || voice.level == 0) {
    for (MixFrame& frame : frames) frame.words[c] = 0;
    return;
  }
  const std::int8_t* data = voice.data;
  const std::uint32_t available = voice.dataBytes;
  const int level = voice.level;
  const std::uint32_t stepFraction = voice.stepFraction;
  const std::uint32_t stepInteger = voice.stepInteger;
  const bool looped = voice.looped();
  const std::uint32_t limit = looped ? voice.loopEnd : voice.end;
  const std::uint16_t loopLength = voice.loopLength;
  std::uint32_t position = voice.position;
  std::uint32_t fraction = voice.fraction;

  for (std::size_t i = 0; i < frames.size(); ++i) {
    // Positions outside the data (bad loop points, steps past a short loop) read as silence.
    int sample = position < available ? data[position] : 0;
    frames[i].words[c] = static_cast<std::int16_t>(sample * level);
    fraction += stepFraction;
    position += stepInteger + (fraction >> 8);
    fraction &= 0xFF;
    bool carried = position > 0xFFFF;
    position &= 0xFFFF;
    if (looped) {
      if (carried || position >= limit) position = static_cast<std::uint16_t>(position - loopLength);
    } else if (carried || position >= limit) {
      voice.flags |= Voice::kEnded;
      for (std::size_t rest = i + 1; rest < frames.size(); ++rest) frames[rest].words[c] = 0;
      return;
    }
  }
  voice.position = static_cast<std::uint16_t>(position);
  voice.fraction = static_cast<std::uint8_t>(fraction);
}

}  // namespace brellix
