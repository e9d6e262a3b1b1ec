// Port scan, DSP input and output, the version query and the mixer checks.
#include "soundblaster/card.h"

namespace soundblaster {

// Until detect succeeds, the ports are those of base 0x220.
Card::Card(pc::Machine& machine) : machine_(machine) { derivePorts(kPresetBase); }

// Each port is an offset from the base. For 0x220 these are reset 0x226, read data 0x22A, write
// 0x22C, read status 0x22E and the mixer pair 0x224/0x225.
void Card::derivePorts(std::uint16_t base) {
  // The FM pairs (base + 0..3, + 8/9) and CD ports (+ 0x10..0x13) are derived too, but no
  // program here talks to them through this layer.
  ports_.reset = static_cast<std::uint16_t>(base + 0x06);
  ports_.readData = static_cast<std::uint16_t>(base + 0x0A);
  ports_.write = static_cast<std::uint16_t>(base + 0x0C);
  ports_.readStatus = static_cast<std::uint16_t>(base + 0x0E);
  ports_.mixerAddress = static_cast<std::uint16_t>(base + 0x04);
  ports_.mixerData = static_cast<std::uint16_t>(base + 0x05);
}

// --- DSP access

bool Card::reset() {
  machine_.out8(ports_.reset, 1);
  // An empty loop of 100 iterations holds the reset line; it takes no bus time.
  machine_.out8(ports_.reset, 0);
  // Up to 100 rounds, each reading the status port and then the data port. It is true once the
  // data port reads 0xAA.
  for (std::uint16_t i = 0; i < kResetPolls; ++i) {
    machine_.in8(ports_.readStatus);
    if (machine_.in8(ports_.readData) == kResetAnswer) return true;
  }
  return false;
}

bool Card::detect() {
  // After init, the earlier answer stands with no port access. A card found but not initialised,
  // as after speakerOff, is only reset again.
  if (initialised_) return found_;
  if (found_) {
    reset();
    return found_;
  }
  auto tryBase = [this](std::uint16_t base) {
    // Ports are derived before the reset, so when no base answers they stay at the last base
    // tried.
    derivePorts(base);
    if (!reset()) return false;
    found_ = true;
    baseSetting_ = base;
    return true;
  };
  if (baseSetting_ < 0x8000) {
    tryBase(baseSetting_);
  } else {
    // Tries the eight bases 0x210, 0x220 … 0x280 and stops at the first whose DSP answers the
    // reset.
    for (std::uint16_t base = kFirstScanBase; base <= kLastScanBase; base += 0x10)
      if (tryBase(base)) break;
  }
  return found_;
}

bool Card::waitWritable(std::uint16_t count) {
  // Starting at 1 gives count - 1 polls. A count of 0 or 1 polls nothing and returns false.
  for (std::uint16_t i = 1; i < count; ++i)
    if ((machine_.in8(ports_.write) & 0x80) == 0) return true;
  return false;
}

void Card::write(std::uint16_t count, std::uint8_t value) {
  lastIoOk_ = waitWritable(count);
  if (!lastIoOk_) {
    // The byte is written even when the second round fails too, and lastIoOk_ then stays false.
    machine_.in8(ports_.readData);
    lastIoOk_ = waitWritable(count);
  }
  machine_.out8(ports_.write, value);
}

std::uint8_t Card::read(std::uint16_t count) {
  lastIoOk_ = false;
  for (std::uint16_t i = 1; i < count; ++i) {
    // Bit 7 of the status means a byte is waiting. The data port is read whether or not one came.
    if (machine_.in8(ports_.readStatus) & 0x80) {
      lastIoOk_ = true;
      break;
    }
  }
  return machine_.in8(ports_.readData);
}

void Card::init() {
  if (!detect() || initialised_) return;
  write(kVersion);
  std::uint8_t major = 0;
  // Up to ten reads with the longest wait, passing over timeouts and a leftover 0xAA. If all ten
  // fail, the last byte read stands as the major.
  for (int tries = 0; tries < 10; ++tries) {
    major = read(65535);
    if (major != kResetAnswer && lastIoOk_) break;
  }
  versionMajor_ = major;
  versionMinor_ = read(kCommandWait);
  highSpeedCapable_ = highSpeedAllowed_ && version() >= 0x0200;
  write(kSpeakerOn);
  initialised_ = true;
}

void Card::speakerOff() {
  if (!found_ || !initialised_) return;
  // Clearing the flag makes the next init query the version and switch the speaker on again.
  initialised_ = false;
  write(kSpeakerOff);
}

// --- Mixer chip

void Card::mixerWrite(std::uint8_t reg, std::uint8_t value) {
  machine_.out8(ports_.mixerAddress, reg);
  machine_.out8(ports_.mixerData, value);
}

std::uint8_t Card::mixerRead(std::uint8_t reg) {
  machine_.out8(ports_.mixerAddress, reg);
  return machine_.in8(ports_.mixerData);
}

bool Card::mixerCheck() {
  if (mixerPresent_) return true;
  const std::uint8_t old = mixerRead(kMixerMaster);
  mixerWrite(kMixerMaster, kMixerCheckValue);
  // Only a true result is remembered, so a failed check runs again on the next call.
  mixerPresent_ = mixerRead(kMixerMaster) == kMixerCheckValue;
  mixerWrite(kMixerMaster, old);
  return mixerPresent_;
}

bool Card::proCheck() {
  if (pro_) return true;
  if (!initialised_) init();
  // The version splits Pro from 16-bit: 0x0302 is a Pro and 0x0405 a 16-bit card. Both also need
  // the mixer.
  pro_ = found_ && mixerCheck() && version() < 0x0400;
  return pro_;
}

bool Card::sixteenBitCardCheck() {
  if (sixteenBit_) return true;
  if (!initialised_) init();
  sixteenBit_ = found_ && mixerCheck() && version() >= 0x0400;
  return sixteenBit_;
}

void Card::setStereo(bool on) {
  if (!pro_) return;
  const std::uint8_t old = mixerRead(kMixerOutputControl);
  // Bit 1 is cleared, then set again only for stereo. This acts only after proCheck has found a
  // Pro.
  mixerWrite(kMixerOutputControl, static_cast<std::uint8_t>((old & ~0x02) + (on ? 2 : 0)));
}

}  // namespace soundblaster
