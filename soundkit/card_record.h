// The card record KitInit fills (46 bytes in the original layout): which card the kit found,
// where it sits, and what it can play.
#pragma once

#include <cstdint>

namespace soundkit {

namespace card {
inline constexpr std::uint8_t kSoundBlaster = 1;
inline constexpr std::uint8_t kSoundBlasterPro = 2;
inline constexpr std::uint8_t kProAudioSpectrum = 3;
inline constexpr std::uint8_t kProAudioSpectrumPlus = 4;
inline constexpr std::uint8_t kProAudioSpectrum16 = 5;
inline constexpr std::uint8_t kSoundBlaster16Asp = 6;
inline constexpr std::uint8_t kAria = 8;
}  // namespace card

inline constexpr std::uint32_t kCardRecordBytes = 46;

struct CardRecord {
  std::uint8_t id;              // card:: constants; with detection off, KitInit looks for this card
  std::uint16_t version;        // DSP version, major in the high byte
  char name[32];                // zero-padded
  std::uint16_t ioPort;
  std::uint8_t irq;
  std::uint8_t dmaChannel;
  std::uint16_t lowestRateHz;
  std::uint16_t highestRateHz;
  std::uint8_t stereo;          // 1 when the kit plays in stereo on this card
  std::uint8_t mixer;           // 1 when the card's mixer chip answers
  std::uint8_t sampleBytes;     // bytes per sample sent to the card
};

}  // namespace soundkit
