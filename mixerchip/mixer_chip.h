// The Sound Blaster Pro mixer chip reached through selector bytes: a caller names a control by
// its operation number (bits 0-5) and channel flags (0x40 left, 0x80 right) and never touches a
// register itself. The layer keeps no copy of the chip: every get reads it, every set reads and
// writes it, so changes made by other programs show at the next read.
#pragma once

#include <cstdint>

namespace pc {
class Machine;
}

namespace mixerchip {

// Operation numbers (bits 0-5 of a selector).
enum Operation : std::uint8_t {
  kResetMixer = 0,
  kMasterVolume = 1,
  kVoiceVolume = 2,
  kFmVolume = 3,
  kCdVolume = 4,
  kMicrophoneVolume = 5,
  kLineVolume = 6,
  kStereoSwitch = 7,
  kOutputFilter = 8,
  kInputFilter = 9,
  kRecordingSource = 10,
  kFmRouting = 11,
};

inline constexpr std::uint8_t kLeftChannel = 0x40;
inline constexpr std::uint8_t kRightChannel = 0x80;
inline constexpr std::uint8_t kBothChannels = kLeftChannel | kRightChannel;

// Card kinds handed to initialise.
inline constexpr std::uint8_t kNoMixer = 0;
inline constexpr std::uint8_t kSoundBlasterProMixer = 1;

class MixerChip {
 public:
  explicit MixerChip(pc::Machine& machine) : machine_(machine) {}

  // Kind 1 at base 0x220 or 0x240 selects the chip at base + 4 (index) and base + 5 (data);
  // anything else leaves the layer without a mixer.
  void initialise(std::uint8_t cardKind, std::uint16_t basePort);

  // Does nothing without a mixer or for an operation above 11.
  void set(std::uint8_t selector, std::uint8_t value);
  // 0 without a mixer or for an operation above 11; the meaning is in the low byte.
  std::uint16_t get(std::uint8_t selector);

  std::uint8_t kind() const { return kind_; }
  std::uint16_t addressPort() const { return addressPort_; }

 private:
  std::uint8_t readRegister(std::uint8_t index);
  void writeRegister(std::uint8_t index, std::uint8_t value);
  void writeLevel(std::uint8_t index, std::uint8_t flags, std::uint8_t value);
  std::uint8_t readLevel(std::uint8_t index, std::uint8_t flags);
  // Bit `mask` of a register: set when `on`, else cleared.
  void writeBit(std::uint8_t index, std::uint8_t mask, bool on);

  pc::Machine& machine_;
  std::uint8_t kind_ = kNoMixer;
  std::uint16_t addressPort_ = 0;
};

}  // namespace mixerchip
