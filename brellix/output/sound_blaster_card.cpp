// Port scan, DSP input and output, mixer check and the DSP block commands.
#include "brellix/output/sound_blaster_card.h"

#include <algorithm>

namespace brellix {

namespace {

// 16-bit signed difference, as the rate comparisons take it.
int distance16(std::uint16_t a, std::uint16_t b) {
  const int d = static_cast<std::int16_t>(static_cast<std::uint16_t>(a - b));
  return d < 0 ? -d : d;
}

// A quotient as a 16-bit rate; the few that would not fit are held at the top.
std::uint16_t rate16(std::uint32_t value) { return static_cast<std::uint16_t>(std::min<std::uint32_t>(value, 0xFFFF)); }

std::uint8_t highByte(std::uint32_t value) { return static_cast<std::uint8_t>((value >> 8) & 0xFF); }

}  // namespace

SoundBlasterCard::SoundBlasterCard(pc::Machine& machine) : machine_(machine) { derivePorts(kPresetBase); }

void SoundBlasterCard::derivePorts(std::uint16_t base) {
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

bool SoundBlasterCard::reset() {
  machine_.out8(ports_.reset, 1);
  // An empty loop of 100 iterations holds the reset line; it takes no bus time.
  machine_.out8(ports_.reset, 0);
  for (std::uint16_t i = 0; i < kResetPolls; ++i) {
    machine_.in8(ports_.readStatus);
    if (machine_.in8(ports_.readData) == kResetAnswer) return true;
  }
  return false;
}

bool SoundBlasterCard::detect() {
  if (initialised_) return found_;
  if (found_) {
    reset();
    return found_;
  }
  auto tryBase = [this](std::uint16_t base) {
    derivePorts(base);
    if (!reset()) return false;
    found_ = true;
    baseSetting_ = base;
    return true;
  };
  if (baseSetting_ < 0x8000) {
    tryBase(baseSetting_);
  } else {
    for (std::uint16_t base = kFirstScanBase; base <= kLastScanBase; base += 0x10)
      if (tryBase(base)) break;
  }
  return found_;
}

bool SoundBlasterCard::waitWritable(std::uint16_t count) {
  for (std::uint16_t i = 1; i < count; ++i)
    if ((machine_.in8(ports_.write) & 0x80) == 0) return true;
  return false;
}

void SoundBlasterCard::write(std::uint16_t count, std::uint8_t value) {
  lastIoOk_ = waitWritable(count);
  if (!lastIoOk_) {
    machine_.in8(ports_.readData);
    lastIoOk_ = waitWritable(count);
  }
  machine_.out8(ports_.write, value);
}

std::uint8_t SoundBlasterCard::read(std::uint16_t count) {
  lastIoOk_ = false;
  for (std::uint16_t i = 1; i < count; ++i) {
    if (machine_.in8(ports_.readStatus) & 0x80) {
      lastIoOk_ = true;
      break;
    }
  }
  return machine_.in8(ports_.readData);
}

void SoundBlasterCard::init() {
  if (!detect() || initialised_) return;
  write(kVersion);
  std::uint8_t major = 0;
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

void SoundBlasterCard::speakerOff() {
  if (!found_ || !initialised_) return;
  initialised_ = false;
  write(kSpeakerOff);
}

void SoundBlasterCard::directCommand() {
  if (found_) waitWritable(kDirectCommandWait);
  machine_.out8(ports_.write, kDirectOutput);
}

void SoundBlasterCard::directData(std::uint8_t value) {
  if (found_) waitWritable(kDirectDataWait);
  machine_.out8(ports_.write, value);
}

// --- Mixer chip

void SoundBlasterCard::mixerWrite(std::uint8_t reg, std::uint8_t value) {
  machine_.out8(ports_.mixerAddress, reg);
  machine_.out8(ports_.mixerData, value);
}

std::uint8_t SoundBlasterCard::mixerRead(std::uint8_t reg) {
  machine_.out8(ports_.mixerAddress, reg);
  return machine_.in8(ports_.mixerData);
}

bool SoundBlasterCard::mixerCheck() {
  if (mixerPresent_) return true;
  const std::uint8_t old = mixerRead(kMixerMaster);
  mixerWrite(kMixerMaster, kMixerCheckValue);
  mixerPresent_ = mixerRead(kMixerMaster) == kMixerCheckValue;
  mixerWrite(kMixerMaster, old);
  return mixerPresent_;
}

bool SoundBlasterCard::proCheck() {
  if (pro_) return true;
  if (!initialised_) init();
  pro_ = found_ && mixerCheck() && version() < 0x0400;
  return pro_;
}

bool SoundBlasterCard::sixteenBitCardCheck() {
  if (sixteenBit_) return true;
  if (!initialised_) init();
  sixteenBit_ = found_ && mixerCheck() && version() >= 0x0400;
  return sixteenBit_;
}

void SoundBlasterCard::setStereo(bool on) {
  if (!pro_) return;
  const std::uint8_t old = mixerRead(kMixerOutputControl);
  mixerWrite(kMixerOutputControl, static_cast<std::uint8_t>((old & ~0x02) + (on ? 2 : 0)));
}

// --- Rate and blocks

std::uint16_t SoundBlasterCard::timeConstantRounding(std::uint16_t rateHz) const {
  std::uint32_t rate = std::max<std::uint16_t>(rateHz, 4000);
  std::uint32_t r1 = 0;
  std::uint32_t r2 = 0;
  if (sixteenBit_) {
    if (!highSpeedCapable_) rate = std::min<std::uint32_t>(rate, 21800);
    const std::uint8_t tc = highByte(65536 - 256000000u / rate);
    r1 = 1000000u / (256u - tc);
    r2 = 1000000u / (255u - tc);
  } else {
    if (!highSpeedCapable_ || stereo_) rate = std::min<std::uint32_t>(rate, 21800);
    const std::uint8_t tc = highByte(65536 - 128000000u / rate);
    r1 = 500000u / (256u - tc);
    r2 = 500000u / (255u - tc);
  }
  const auto wanted = static_cast<std::uint16_t>(rate);
  return distance16(rate16(r2), wanted) < distance16(rate16(r1), wanted) ? rate16(r2) : rate16(r1);
}

void SoundBlasterCard::setRate(std::uint16_t rateHz) {
  const std::uint32_t rate = std::max<std::uint16_t>(timeConstantRounding(rateHz), 1);
  const std::uint32_t factor = (stereo_ && pro_) ? 1 : 2;
  pendingTimeConstant_ = highByte(65536 - factor * 128000000u / rate);
}

void SoundBlasterCard::applyPendingTimeConstant() {
  if (pendingTimeConstant_ == 0) return;
  if (sixteenBit_) write(sixteenBitTransfer_ ? kExitAutoInit16 : kExitAutoInit8);
  write(kCommandWait, kTimeConstant);
  write(kTimeConstantWait, pendingTimeConstant_);
  pendingTimeConstant_ = 0;
  if (sixteenBit_) write(sixteenBitTransfer_ ? kContinueAutoInit16 : kContinueAutoInit8);
}

void SoundBlasterCard::startBlock(std::uint16_t frames, bool same) {
  if (frames < 10) return;
  const auto length = static_cast<std::uint16_t>((stereo_ ? frames * 2 : frames) - 1);
  const auto low = static_cast<std::uint8_t>(length & 0xFF);
  const auto high = static_cast<std::uint8_t>(length >> 8);
  if ((sixteenBit_ && stereo_) || sixteenBitTransfer_) {
    if (same && length == lastBlockLength_) {
      write(sixteenBitTransfer_ ? kContinueAutoInit16 : kContinueAutoInit8);
    } else {
      write(sixteenBitTransfer_ ? kAutoInit16 : kAutoInit8);
      write(stereo_ ? 0x20 : 0x00);
      write(low);
      write(high);
      lastBlockLength_ = length;
    }
  } else if (highSpeedCapable_) {
    if (!(same && length == lastBlockLength_)) {
      write(kBlockSize);
      write(low);
      write(high);
      lastBlockLength_ = length;
    }
    if (!(sixteenBit_ && same)) write(kHighSpeedOutput);
  } else {
    lastBlockLength_ = 0;
    write(kSingleCycleOutput);
    write(low);
    write(high);
  }
}

}  // namespace brellix
