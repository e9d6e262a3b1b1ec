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

std::size_t mixVoice(Voice& voice, std::span<MixFrame> frames, int column, std::size_t knownZero) {
  const std::size_t c = static_cast<std::size_t>(column);
  const std::size_t n = frames.size();
  if (!voice.enabled() || voice.ended() || voice.level == 0) {
    for (std::size_t i = knownZero; i < n; ++i) frames[i].words[c] = 0;
    return std::max(knownZero, n);
  }
  // Position and step as 16.8 fixed point in one word: a carry out of the 24 bits is the
  // position's carry out of 16 bits, and since the boundary lies below 2^24 one comparison
  // catches both the carry and the boundary.
  const std::int8_t* data = voice.data;
  const int level = voice.level;
  const std::uint32_t step = (std::uint32_t{voice.stepInteger} << 8) | voice.stepFraction;
  const bool looped = voice.looped();
  const std::uint32_t boundary = std::uint32_t{looped ? voice.loopEnd : voice.end} << 8;
  const std::uint32_t loopLength = voice.loopLength;
  // Below this every position reads real data: positions outside the data (bad loop points,
  // steps past a short loop) read as silence.
  const std::uint32_t safe = std::min(boundary, std::uint32_t{voice.dataBytes} << 8);
  std::uint32_t pos = (std::uint32_t{voice.position} << 8) | voice.fraction;

  std::size_t i = 0;
  while (i < n) {
    if (pos < safe) {
      // A run of frames that all read data and cross no boundary but perhaps the last.
      std::size_t run = n - i;
      if (step != 0) run = std::min<std::size_t>(run, (safe - pos + step - 1) / step);
      for (std::size_t end = i + run; i < end; ++i) {
        frames[i].words[c] = static_cast<std::int16_t>(data[pos >> 8] * level);
        pos += step;
      }
    } else {
      const std::uint32_t at = pos >> 8;
      frames[i].words[c] = static_cast<std::int16_t>(at < voice.dataBytes ? data[at] * level : 0);
      pos += step;
      ++i;
    }
    if (pos >= boundary) {
      if (!looped) {
        voice.flags |= Voice::kEnded;
        for (; i < n; ++i) frames[i].words[c] = 0;
        return 0;
      }
      // Once per frame, however far the step went past the loop end (16-bit wrap).
      const std::uint32_t position = ((pos >> 8) & 0xFFFF) - loopLength;
      pos = ((position & 0xFFFF) << 8) | (pos & 0xFF);
    }
  }
  voice.position = static_cast<std::uint16_t>(pos >> 8);
  voice.fraction = static_cast<std::uint8_t>(pos & 0xFF);
  return 0;
}

}  // namespace brellix
