// The Sound Blaster as the real-mode programs reach it: the port scan, DSP reset, command write
// and data read with their wait counts, the version query, the speaker switch, and the mixer
// chip with its check and the Pro and 16-bit-card checks. Used by the player's Sound Blaster
// devices and by the resident mixer's installation.
#pragma once

#include <cstdint>

#include "pc/machine.h"

namespace soundblaster {

class Card {
 public:
  static constexpr std::uint16_t kScanBase = 0xFFFF;  // base setting: scan 0x210..0x280
  static constexpr std::uint16_t kFirstScanBase = 0x210;
  static constexpr std::uint16_t kLastScanBase = 0x280;
  static constexpr std::uint16_t kPresetBase = 0x220;  // ports used until a scan succeeds
  static constexpr std::uint16_t kCommandWait = 5000;
  static constexpr std::uint16_t kResetPolls = 100;

  // DSP commands and answers of the card access.
  static constexpr std::uint8_t kSpeakerOn = 0xD1;
  static constexpr std::uint8_t kSpeakerOff = 0xD3;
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

  explicit Card(pc::Machine& machine);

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

  // --- Mixer chip.
  void mixerWrite(std::uint8_t reg, std::uint8_t value);
  std::uint8_t mixerRead(std::uint8_t reg);
  // Whether a mixer chip answers (register 0x22 keeps 0xF3); remembered once true.
  bool mixerCheck();
  bool proCheck();
  bool sixteenBitCardCheck();
  // The Pro's stereo switch (mixer register 0x0E bit 1); nothing on other cards.
  void setStereo(bool on);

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

 protected:
  // Polls the write status up to count - 1 times; true once the DSP takes a byte.
  bool waitWritable(std::uint16_t count);
  pc::Machine& machine() { return machine_; }

 private:
  void derivePorts(std::uint16_t base);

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
};

}  // namespace soundblaster
