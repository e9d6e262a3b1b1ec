// Selector operations over the mixer chip's index and data ports.
#include "mixerchip/mixer_chip.h"

#include "pc/machine.h"

namespace mixerchip {

namespace {

// Mixer register indexes (written to the index port).
constexpr std::uint8_t kResetRegister = 0x00;
constexpr std::uint8_t kVoiceRegister = 0x04;
constexpr std::uint8_t kFmControlRegister = 0x06;    // bit 5, bit 6: FM output routing
constexpr std::uint8_t kMicrophoneRegister = 0x0A;
constexpr std::uint8_t kInputControlRegister = 0x0C;  // bits 0-3 source and filter range, bit 5 filter off
constexpr std::uint8_t kOutputControlRegister = 0x0E; // bit 1 stereo, bit 5 filter off
constexpr std::uint8_t kMasterRegister = 0x22;
constexpr std::uint8_t kFmRegister = 0x26;
constexpr std::uint8_t kCdRegister = 0x28;
constexpr std::uint8_t kLineRegister = 0x2E;

constexpr std::uint8_t kStereoBit = 0x02;
constexpr std::uint8_t kFilterOffBit = 0x20;
constexpr std::uint8_t kFmRoutingBits = 0x60;
constexpr std::uint8_t kSourceBits = 0x0F;
constexpr std::uint8_t kHighFilterRangeBit = 0x08;
constexpr std::uint8_t kOperationBits = 0x3F;
constexpr std::uint8_t kLastOperation = kFmRouting;

// The index port is base + 4 and the data port is base + 5; for base 0x220 these are 0x224 and
// 0x225.
constexpr std::uint16_t kAddressOffset = 0x04;
constexpr std::uint16_t kDataOffset = 0x05;

// Maps the level operations to their registers; anything not listed, kLineVolume included, gets
// the line register.
std::uint8_t levelRegister(std::uint8_t operation) {
  switch (operation) {
    case kMasterVolume: return kMasterRegister;
    case kVoiceVolume: return kVoiceRegister;
    case kFmVolume: return kFmRegister;
    case kCdVolume: return kCdRegister;
    default: return kLineRegister;
  }
}

}  // namespace

void MixerChip::initialise(std::uint8_t cardKind, std::uint16_t basePort) {
  // Any other kind or base clears the port, and set and get then return at once.
  if (cardKind == kSoundBlasterProMixer && (basePort == 0x220 || basePort == 0x240)) {
    kind_ = kSoundBlasterProMixer;
    addressPort_ = static_cast<std::uint16_t>(basePort + kAddressOffset);
  } else {
    kind_ = kNoMixer;
    addressPort_ = 0;
  }
}

// An index written by someone else between the two accesses would select another register, so
// the pair runs with interrupts off.
std::uint8_t MixerChip::readRegister(std::uint8_t index) {
  pc::InterruptGuard guard(machine_);
  machine_.out8(addressPort_, index);
  return machine_.in8(static_cast<std::uint16_t>(addressPort_ - kAddressOffset + kDataOffset));
}

void MixerChip::writeRegister(std::uint8_t index, std::uint8_t value) {
  pc::InterruptGuard guard(machine_);
  machine_.out8(addressPort_, index);
  machine_.out8(static_cast<std::uint16_t>(addressPort_ - kAddressOffset + kDataOffset), value);
}

void MixerChip::writeLevel(std::uint8_t index, std::uint8_t flags, std::uint8_t value) {
  std::uint8_t reg = readRegister(index);
  // With no channel flag both channels are written, so a bare operation number sets left and right
  // alike.
  if ((flags & kBothChannels) == 0) flags = kBothChannels;
  // Left is the high nibble and right the low one; value 9 on both channels makes the register
  // 0x99, and a one-sided write keeps the other nibble.
  if (flags & kLeftChannel) reg = static_cast<std::uint8_t>((reg & 0x0F) | (value << 4));
  if (flags & kRightChannel) reg = static_cast<std::uint8_t>((reg & 0xF0) | (value & 0x0F));
  writeRegister(index, reg);
}

std::uint8_t MixerChip::readLevel(std::uint8_t index, std::uint8_t flags) {
  std::uint8_t reg = readRegister(index);
  switch (flags & kBothChannels) {
    // Both channels read as their average rounded down: 0x9B gives (11 + 9) >> 1 = 10. With no
    // flag, the default case returns the left nibble.
    case kBothChannels: return static_cast<std::uint8_t>(((reg & 0x0F) + (reg >> 4)) >> 1);
    case kRightChannel: return reg & 0x0F;
    default: return reg >> 4;
  }
}

void MixerChip::writeBit(std::uint8_t index, std::uint8_t mask, bool on) {
  std::uint8_t reg = readRegister(index);
  writeRegister(index, static_cast<std::uint8_t>(on ? reg | mask : reg & ~mask));
}

void MixerChip::set(std::uint8_t selector, std::uint8_t value) {
  // Bits 6 and 7 stay in selector and reach writeLevel or readLevel as the channel flags.
  const std::uint8_t operation = selector & kOperationBits;
  if (kind_ == kNoMixer || operation > kLastOperation) return;
  switch (operation) {
    case kResetMixer:
      writeRegister(kResetRegister, 0x00);
      return;
    case kMasterVolume:
    case kVoiceVolume:
    case kFmVolume:
    case kLineVolume:
      writeLevel(levelRegister(operation), selector, value);
      return;
    case kCdVolume:
      // The CD level always goes to both channels, whatever flags the selector carries.
      writeLevel(kCdRegister, kBothChannels, value);
      return;
    case kMicrophoneVolume: {
      readRegister(kMicrophoneRegister);
      // Halved into one nibble that is stored on both sides: value 20 writes 0xAA, which get reads
      // back as 10 * 2 = 20, and odd values lose their low bit.
      const std::uint8_t half = (value >> 1) & 0x0F;
      writeRegister(kMicrophoneRegister, static_cast<std::uint8_t>(half << 4 | half));
      return;
    }
    case kStereoSwitch:
      writeBit(kOutputControlRegister, kStereoBit, value != 0);
      return;
    case kOutputFilter:
      // Only value 1 clears the filter-off bit, which turns the filter on; every other value sets
      // it.
      writeBit(kOutputControlRegister, kFilterOffBit, value != 1);
      return;
    case kInputFilter:
      writeBit(kInputControlRegister, kFilterOffBit, value != 1);
      return;
    case kRecordingSource: {
      const std::uint8_t reg = readRegister(kInputControlRegister);
      const std::uint8_t source = value & kOperationBits;
      // Source 1 writes 0x01, source 2 writes 0x03 and any other source writes 0x07 into the low
      // nibble; the left flag adds the high filter range bit, so value 0x42 writes 0x0B. The
      // register's high nibble is kept.
      std::uint8_t bits = source == 1 ? 0x01 : source == 2 ? 0x03 : 0x07;  // microphone, CD, line in
      if (value & kLeftChannel) bits |= kHighFilterRangeBit;
      writeRegister(kInputControlRegister, static_cast<std::uint8_t>((reg & ~kSourceBits) | bits));
      return;
    }
    case kFmRouting: {
      // The FM level is written back unchanged after the routing changes.
      const std::uint8_t fmLevel = readRegister(kFmRegister);
      const std::uint8_t reg = readRegister(kFmControlRegister);
      // The two low bits of value go to register bits 5 and 6, and the other bits of value are
      // ignored.
      const auto routing = static_cast<std::uint8_t>((value & 0x03) << 5);
      writeRegister(kFmControlRegister, static_cast<std::uint8_t>((reg & ~kFmRoutingBits) | routing));
      writeRegister(kFmRegister, fmLevel);
      return;
    }
    default:
      return;
  }
}

std::uint16_t MixerChip::get(std::uint8_t selector) {
  const std::uint8_t operation = selector & kOperationBits;
  if (kind_ == kNoMixer || operation > kLastOperation) return 0;
  switch (operation) {
    case kResetMixer:
      // Reset has nothing to read, so the selector itself comes back.
      return selector;
    case kMasterVolume:
    case kVoiceVolume:
    case kFmVolume:
    case kLineVolume:
      return readLevel(levelRegister(operation), selector);
    case kCdVolume:
      return readLevel(kCdRegister, kBothChannels);
    case kMicrophoneVolume:
      return static_cast<std::uint16_t>((readRegister(kMicrophoneRegister) & 0x0F) * 2);
    case kStereoSwitch:
      return (readRegister(kOutputControlRegister) & kStereoBit) ? 1 : 0;
    case kOutputFilter:
      // Reports 1 when the filter-off bit is clear, the same sense that set takes.
      return (readRegister(kOutputControlRegister) & kFilterOffBit) ? 0 : 1;
    case kInputFilter:
      return (readRegister(kInputControlRegister) & kFilterOffBit) ? 0 : 1;
    case kRecordingSource: {
      const std::uint8_t reg = readRegister(kInputControlRegister);
      // Decided by the highest source bit, so register bits 0x0B read back as 0x42, the value that
      // set wrote; a source other than 1 or 2 reads back as 3.
      std::uint16_t source = (reg & 0x04) ? 3 : (reg & 0x02) ? 2 : 1;
      if (reg & kHighFilterRangeBit) source |= kLeftChannel;
      return source;
    }
    case kFmRouting:
      return (readRegister(kFmControlRegister) & kFmRoutingBits) >> 5;
    default:
      return 0;
  }
}

}  // namespace mixerchip
