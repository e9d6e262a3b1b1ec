// The Sound Blaster DSP and mixer chip as the kit reaches them: reset handshake, command and
// data bytes with bounded waits, the version query and the mixer's index/data pair.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/machine.h"

namespace soundkit {

class DspPort {
 public:
  // Port offsets from the base.
  static constexpr std::uint16_t kMixerIndex = 0x04;
  static constexpr std::uint16_t kMixerData = 0x05;
  static constexpr std::uint16_t kReset = 0x06;
  static constexpr std::uint16_t kReadData = 0x0A;
  static constexpr std::uint16_t kWrite = 0x0C;       // read: bit 7 set while busy
  static constexpr std::uint16_t kReadStatus = 0x0E;  // bit 7 data ready; reading acknowledges the 8-bit IRQ
  static constexpr std::uint16_t kAcknowledge16 = 0x0F;  // DSP 4.x: reading acknowledges the 16-bit IRQ

  // DSP commands the kit sends.
  static constexpr std::uint8_t kSingleCycleOutput = 0x14;
  static constexpr std::uint8_t kAutoInitOutput = 0x1C;
  static constexpr std::uint8_t kTimeConstant = 0x40;
  static constexpr std::uint8_t kOutputRate = 0x41;
  static constexpr std::uint8_t kBlockSize = 0x48;
  static constexpr std::uint8_t kHighSpeedAutoInit = 0x90;
  static constexpr std::uint8_t kAutoInit8Dsp4 = 0xC6;
  static constexpr std::uint8_t kSingleCycle16Dsp4 = 0xB0;
  static constexpr std::uint8_t kAutoInit16Dsp4 = 0xB6;
  static constexpr std::uint8_t kDsp4StereoSigned = 0x30;
  static constexpr std::uint8_t kDsp4MonoSigned = 0x10;
  static constexpr std::uint8_t kDsp4StereoUnsigned = 0x20;
  static constexpr std::uint8_t kDsp4MonoUnsigned = 0x00;
  static constexpr std::uint8_t kSpeakerOn = 0xD1;
  static constexpr std::uint8_t kSpeakerOff = 0xD3;
  static constexpr std::uint8_t kExitAutoInit8 = 0xDA;
  static constexpr std::uint8_t kVersion = 0xE1;
  static constexpr std::uint8_t kRaiseIrq = 0xF2;
  static constexpr std::uint8_t kResetAnswer = 0xAA;

  // Mixer chip registers.
  static constexpr std::uint8_t kMixerMaster = 0x22;
  static constexpr std::uint8_t kMixerOutputControl = 0x0E;  // bit 1 stereo
  static constexpr std::uint8_t kMixerStereoBit = 0x02;

  static constexpr int kResetPolls = 200;
  static constexpr int kWritePolls = 2000;
  static constexpr int kReadPolls = 2000;

  DspPort(pc::Machine& machine, std::uint16_t base) : machine_(machine), base_(base) {}

  std::uint16_t base() const { return base_; }
  // Pulses the reset line and waits for the DSP's 0xAA; false when nothing answers.
  bool reset();
  // False when the DSP stayed busy.
  bool write(std::uint8_t value);
  std::optional<std::uint8_t> read();
  // Major in the high byte; empty when the DSP does not answer.
  std::optional<std::uint16_t> version();
  void acknowledgeInterrupt() { machine_.in8(port(kReadStatus)); }
  void acknowledgeInterrupt16() { machine_.in8(port(kAcknowledge16)); }

  void mixerWrite(std::uint8_t reg, std::uint8_t value);
  std::uint8_t mixerRead(std::uint8_t reg);
  // Whether a Pro-style mixer chip answers: two patterns written to the master level read back
  // as the chip keeps them; the level is put back afterwards.
  bool mixerPresent();

 private:
  std::uint16_t port(std::uint16_t offset) const { return static_cast<std::uint16_t>(base_ + offset); }

  pc::Machine& machine_;
  std::uint16_t base_;
};

}  // namespace soundkit
