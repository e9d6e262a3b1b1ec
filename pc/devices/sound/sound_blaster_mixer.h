// The Sound Blaster Pro mixer chip: an index port (base + 4) and a data port (base + 5). Its
// master, voice and FM levels and the stereo switch act on what the card's DSP and FM chip
// put out; the other inputs (CD, line, microphone) have no source in this machine.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/machine.h"
#include "pc/port_bus.h"
#include "pc/sound/sound_timeline.h"

namespace pc {

class SoundBlasterMixer final : public Component, public PortDevice {
 public:
  static constexpr std::uint16_t kIndexOffset = 0x04;
  static constexpr std::uint16_t kDataOffset = 0x05;

  // Registers. A level register holds the left level in bits 7-4 and the right level in bits
  // 3-0; the chip keeps the upper three bits of each half and reads the lowest bit as 1.
  static constexpr std::uint8_t kReset = 0x00;
  static constexpr std::uint8_t kVoice = 0x04;
  static constexpr std::uint8_t kFmControl = 0x06;
  static constexpr std::uint8_t kMicrophone = 0x0A;  // bits 2-1 kept, bit 0 reads as 1
  static constexpr std::uint8_t kInputControl = 0x0C;
  static constexpr std::uint8_t kOutputControl = 0x0E;  // bit 1 stereo, bit 5 output filter off
  static constexpr std::uint8_t kMaster = 0x22;
  static constexpr std::uint8_t kFm = 0x26;
  static constexpr std::uint8_t kCd = 0x28;
  static constexpr std::uint8_t kLine = 0x2E;
  static constexpr std::uint8_t kStereoBit = 0x02;

  // What the card's output sources are fed through.
  enum class Input : std::uint8_t { voice, fm };

  SoundBlasterMixer(Machine& machine, SoundTimeline& timeline, std::uint16_t base);
  SoundBlasterMixer(const SoundBlasterMixer&) = delete;
  SoundBlasterMixer& operator=(const SoundBlasterMixer&) = delete;

  // The registers the card keeps until it is switched off (levels, switches, recording source
  // and FM routing): what the machine carries over from one run to the next.
  static constexpr std::array<std::uint8_t, 9> kKeptRegisters{kVoice, kFmControl, kMicrophone, kInputControl, kOutputControl,
                                                             kMaster, kFm, kCd, kLine};
  static bool isKeptRegister(std::uint8_t index);
  // Sets a kept register as a card left that way holds it (the read-back rule applies);
  // other registers are left alone.
  void restore(std::uint8_t index, std::uint8_t value);

  // Puts a timeline source under the master level and the level of `input`.
  void connect(SoundSourceId source, Input input);

  bool stereo() const { return (registers_[kOutputControl] & kStereoBit) != 0; }
  std::uint8_t reg(std::uint8_t index) const { return registers_[index]; }
  // A 3-bit level (0-7) as a gain (kUnityGain = 1.0): 4 dB per step down from 7, 0 is off.
  static std::int32_t levelGain(std::uint8_t halfRegister);

  std::uint8_t readPort(std::uint16_t port) override;
  void writePort(std::uint16_t port, std::uint8_t value) override;

 private:
  void reset();
  void store(std::uint8_t index, std::uint8_t value);
  void applyGains();

  Machine& machine_;
  SoundTimeline& timeline_;
  std::uint16_t base_;
  std::uint8_t index_ = 0;
  std::array<std::uint8_t, 256> registers_{};
  std::vector<std::pair<SoundSourceId, Input>> connections_;
  PortClaim claim_;
};

}  // namespace pc
