// The Sound Blaster as the player drives it: the shared card access (port scan, DSP, mixer
// checks) plus the player's fixed IRQ and DMA channel, the direct-output bytes of devices 5
// and 7, and the DSP side of device 6 (time-constant rounding, pending time constant, start
// block).
#pragma once

#include <cstdint>

#include "soundblaster/card.h"

namespace brellix {

class SoundBlasterCard : public soundblaster::Card {
 public:
  static constexpr std::uint8_t kIrq = 7;
  static constexpr std::uint8_t kDmaChannel = 1;
  static constexpr std::uint16_t kTimeConstantWait = 4 * kCommandWait;
  static constexpr std::uint16_t kDirectCommandWait = 100;
  static constexpr std::uint16_t kDirectDataWait = 10;

  // DSP commands the player sends.
  static constexpr std::uint8_t kDirectOutput = 0x10;
  static constexpr std::uint8_t kSingleCycleOutput = 0x14;
  static constexpr std::uint8_t kTimeConstant = 0x40;
  static constexpr std::uint8_t kContinueAutoInit8 = 0x45;
  static constexpr std::uint8_t kContinueAutoInit16 = 0x47;
  static constexpr std::uint8_t kBlockSize = 0x48;
  static constexpr std::uint8_t kHighSpeedOutput = 0x91;
  static constexpr std::uint8_t kAutoInit16 = 0xB6;
  static constexpr std::uint8_t kAutoInit8 = 0xC6;
  static constexpr std::uint8_t kExitAutoInit16 = 0xD9;
  static constexpr std::uint8_t kExitAutoInit8 = 0xDA;

  using soundblaster::Card::Card;

  // Direct output from a timer handler: the command (after up to 99 polls), then the data byte
  // (after up to 9). With no card found the bytes go to the preset ports without waiting:
  // polling an empty port at every sample would take longer than the sample period.
  void directCommand();
  void directData(std::uint8_t value);

  // --- The DSP side of the DMA device.
  std::uint16_t timeConstantRounding(std::uint16_t rateHz) const;
  // The time constant for `rateHz`, kept until applied before the next block.
  void setRate(std::uint16_t rateHz);
  void applyPendingTimeConstant();
  // Starts the next DSP block of `frames` frames; `same` allows the shortened command forms
  // when the length did not change.
  void startBlock(std::uint16_t frames, bool same);

  bool stereo() const { return stereo_; }
  void setStereoFlag(bool on) { stereo_ = on; }
  bool sixteenBitTransfer() const { return sixteenBitTransfer_; }
  void setSixteenBitTransfer(bool on) { sixteenBitTransfer_ = on; }
  std::uint8_t pendingTimeConstant() const { return pendingTimeConstant_; }

 private:
  bool stereo_ = false;
  bool sixteenBitTransfer_ = false;
  std::uint16_t lastBlockLength_ = 0;
  std::uint8_t pendingTimeConstant_ = 0;
};

}  // namespace brellix
