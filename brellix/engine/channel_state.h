// What the sequencer keeps per channel: the current sample, base and sounding period, volume,
// and the remembered parameters of the effect commands.
#pragma once

#include <array>
#include <cstdint>

namespace brellix {

struct SampleHeader;

struct ChannelState {
  static constexpr std::uint16_t kStartPeriod = 800;

  std::uint8_t instrument = 0;
  std::uint16_t period = 0;     // base period of the current note
  std::uint8_t effect = 0;      // common effect number of the current row
  std::uint8_t parameter = 0;
  const SampleHeader* sample = nullptr;
  std::uint8_t volume = 0;      // 0..64
  std::uint16_t outPeriod = 0;  // period to play on this frame: base plus effect offsets
  std::uint16_t scaledPeriod = 0;
  std::int16_t portaSpeed = 0;  // signed towards the target
  std::uint16_t portaTarget = 0;
  std::uint8_t arpStep = 0;
  std::array<std::uint16_t, 3> arpPeriods{};
  std::uint8_t vibWaveform = 0;
  std::uint8_t vibPosition = 0;
  std::uint8_t vibDepth = 0;
  std::uint8_t vibSpeed = 0;
  std::uint8_t vibRetrigger = 0;
  std::uint16_t slideSpeed = 0;
  std::int8_t volSlide = 0;
  bool finePorta = false;
  bool fineVolSlide = false;

  // The state every channel takes at play start and at a separator order.
  static ChannelState atStart() {
    ChannelState s;
    s.instrument = 1;
    s.period = kStartPeriod;
    s.outPeriod = kStartPeriod;
    return s;
  }
};

// Where the song goes next, as the position effects change it.
struct SongPosition {
  static constexpr std::uint16_t kPastEnd = 0xFFFF;

  std::uint16_t firstPlayOrder = 0;
  std::uint16_t restartPlayOrder = 0;
  std::uint16_t lastPlayOrder = 0;
  std::uint16_t nextOrder = 0;
  std::uint16_t nextRow = 0;  // 1-based; kPastEnd = past the song's end
  std::uint8_t speed = 0;     // ticks per row
  std::uint16_t tempo = 0;    // 125 = 50 ticks per second
  std::uint16_t tempoAccumulator = 0;
  std::uint8_t tick = 0;
  std::uint16_t frameCount = 0;
};

}  // namespace brellix
