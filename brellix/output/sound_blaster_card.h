// The Sound Blaster as the real-mode programs reach it: the port scan, DSP reset, command write
// and data read with their wait counts, the version query, speaker switch, the mixer-chip
// check with the Pro and 16-bit-card checks, the stereo switch, and the DSP side of device 6
// (time-constant rounding, pending time constant, start block). Self-contained on purpose: the
// resident mixer carries the port scan and mixer check too.
#pragma once

#include <cstdint>

#include "pc/machine.h"

namespace brellix {

class SoundBlasterCard {
 public:
  static constexpr std::uint16_t kScanBase = 0xFFFF;  // base setting: scan 0x210..0x280
  static constexpr std::uint16_t kFirstScanBase = 0x210;
  static constexpr std::uint16_t kLastScanBase = 0x280;
  static constexpr std::uint16_t kPresetBase = 0x220;  // ports used until a scan succeeds
  static constexpr std::uint8_t kIrq = 7;
  static constexpr std::uint8_t kDmaChannel = 1;
  static constexpr std::uint16_t kCommandWait = 5000;
  static constexpr std::uint16_t kTimeConstantWait = 4 * kCommandWait;
  static constexpr std::uint16_t kResetPolls = 100;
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
  static constexpr std::uint8_t kSpeakerOn = 0xD1;
  static constexpr std::uint8_t kSpeakerOff = 0xD3;
  static constexpr std::uint8_t kExitAutoInit16 = 0xD9;
  static constexpr std::uint8_t kExitAutoInit8 = 0xDA;
  static constexpr std::uint8_t kVersion = 0xE1;
  static constexpr std::uint8_t kResetAnswer = 0xAA;

  // Mixer chip registers used here.
  static constexpr std::uint8_t kMixerMaster = 0x22;
  static constexpr std::uint8_t kMixerOutputControl = 0x0E;
  static constexpr std::uint8_t kMixerCheckValue = 0xF3;

  struct Ports {
    std::uint16_t reset = 0;
    std::uint16_t readData = 0;
    std::uint16_t write = 0;       // command/data out, write status in
    std::uint16_t readStatus = 0;  // data available, 8-bit interrupt acknowledge
    std::uint16_t mixerAddress = 0;
    std::uint16_t mixerData = 0;
  };

  explicit SoundBlasterCard(pc::Machine& machine);

  // --- DSP access.
  // Finds the card (the single base of the base setting when below 0x8000, else the scan).
  bool detect();
  // detect, version query and speaker on, once.
  void init();
  void speakerOff();
  bool reset();
  // Waits up to count - 1 polls for the DSP to take a byte (a second round after one read of
  // the data port), then writes it in any case.
  void write(std::uint16_t count, std::uint8_t value);
  void write(std::uint8_t value) { write(kCommandWait, value); }
  // Waits up to count - 1 polls for data, then reads the data port.
  std::uint8_t read(std::uint16_t count);

  // Direct output from a timer handler: the command (after up to 99 polls), then the data byte
  // (after up to 9). With no card found the bytes go to the preset ports without waiting:
  // polling an empty port at every sample would take longer than the sample period.
  void directCommand();
  void directData(std::uint8_t value);

  // --- Mixer chip.
  void mixerWrite(std::uint8_t reg, std::uint8_t value);
  std::uint8_t mixerRead(std::uint8_t reg);
  // Whether a mixer chip answers (register 0x22 keeps 0xF3); remembered once true.
  bool mixerCheck();
  bool proCheck();
  bool sixteenBitCardCheck();
  void setStereo(bool on);

  // --- The DSP side of the DMA device.
  std::uint16_t timeConstantRounding(std::uint16_t rateHz) const;
  // The time constant for `rateHz`, kept until applied before the next block.
  void setRate(std::uint16_t rateHz);
  void applyPendingTimeConstant();
  // Starts the next DSP block of `frames` frames; `same` allows the shortened command forms
  // when the length did not change.
  void startBlock(std::uint16_t frames, bool same);

  // --- State.
  std::uint16_t baseSetting() const { return baseSetting_; }
  void setBaseSetting(std::uint16_t base) { baseSetting_ = base; }
  const Ports& ports() const { return ports_; }
  bool found() const { return found_; }
  bool initialised() const { return initialised_; }
  bool lastIoOk() const { return lastIoOk_; }
  std::uint16_t version() const { return static_cast<std::uint16_t>((versionMajor_ << 8) | versionMinor_); }
  bool highSpeedCapable() const { return highSpeedCapable_; }
  bool pro() const { return pro_; }
  bool sixteenBitCard() const { return sixteenBit_; }
  bool stereo() const { return stereo_; }
  void setStereoFlag(bool on) { stereo_ = on; }
  bool sixteenBitTransfer() const { return sixteenBitTransfer_; }
  void setSixteenBitTransfer(bool on) { sixteenBitTransfer_ = on; }
  std::uint8_t pendingTimeConstant() const { return pendingTimeConstant_; }

 private:
  void derivePorts(std::uint16_t base);
  bool waitWritable(std::uint16_t count);

  pc::Machine& machine_;
  std::uint16_t baseSetting_ = kScanBase;
  Ports ports_;
  bool found_ = false;
  bool initialised_ = false;
  bool lastIoOk_ = false;
  std::uint8_t versionMajor_ = 0;
  std::uint8_t versionMinor_ = 0;
  bool highSpeedCapable_ = false;
  bool highSpeedAllowed_ = true;
  bool mixerPresent_ = false;
  bool pro_ = false;
  bool sixteenBit_ = false;
  bool stereo_ = false;
  bool sixteenBitTransfer_ = false;
  std::uint16_t lastBlockLength_ = 0;
  std::uint8_t pendingTimeConstant_ = 0;
};

}  // namespace brellix
