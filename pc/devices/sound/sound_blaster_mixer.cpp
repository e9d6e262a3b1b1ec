// Register file, read-back rule and output gains of the Sound Blaster Pro mixer chip.
#include "pc/devices/sound/sound_blaster_mixer.h"

namespace pc {

namespace {

bool isLevelRegister(std::uint8_t index) {
  using M = SoundBlasterMixer;
  return index == M::kVoice || index == M::kMaster || index == M::kFm || index == M::kCd || index == M::kLine;
}

// -4 dB per step below level 7, as fixed-point gains.
constexpr std::array<std::int32_t, 8> kLevelGain = {0, 4135, 6554, 10388, 16462, 26090, 41350, kUnityGain};

}  // namespace

SoundBlasterMixer::SoundBlasterMixer(Machine& machine, SoundTimeline& timeline, std::uint16_t base)
    : machine_(machine), timeline_(timeline), base_(base) {
  claim_ = machine.ports().claim(static_cast<std::uint16_t>(base + kIndexOffset), 2, *this);
  reset();
}

std::int32_t SoundBlasterMixer::levelGain(std::uint8_t halfRegister) { return kLevelGain[(halfRegister >> 1) & 7]; }

bool SoundBlasterMixer::isKeptRegister(std::uint8_t index) {
  for (std::uint8_t kept : kKeptRegisters)
    if (kept == index) return true;
  return false;
}

void SoundBlasterMixer::restore(std::uint8_t index, std::uint8_t value) {
  if (!isKeptRegister(index)) return;
  timeline_.sync(machine_.now());
  store(index, value);
  applyGains();
}

void SoundBlasterMixer::connect(SoundSourceId source, Input input) {
  connections_.emplace_back(source, input);
  applyGains();
}

// Power-on and reset state. The card starts at full level so that a program that never touches
// the mixer is heard as loud as any other DAC; the inputs without a source start at the bottom.
void SoundBlasterMixer::reset() {
  registers_.fill(0);
  store(kVoice, 0xFF);
  store(kMaster, 0xFF);
  store(kFm, 0xFF);
  store(kCd, 0x00);
  store(kLine, 0x00);
  store(kMicrophone, 0x00);
  applyGains();
}

void SoundBlasterMixer::store(std::uint8_t index, std::uint8_t value) {
  if (isLevelRegister(index)) value = static_cast<std::uint8_t>((value & 0xEE) | 0x11);
  else if (index == kMicrophone) value = static_cast<std::uint8_t>((value & 0x06) | 0x01);
  registers_[index] = value;
}

void SoundBlasterMixer::applyGains() {
  const std::uint8_t master = registers_[kMaster];
  for (auto [source, input] : connections_) {
    const std::uint8_t level = registers_[input == Input::voice ? kVoice : kFm];
    const std::int64_t left = std::int64_t{levelGain(master >> 4)} * levelGain(level >> 4) / kUnityGain;
    const std::int64_t right = std::int64_t{levelGain(master & 0x0F)} * levelGain(level & 0x0F) / kUnityGain;
    timeline_.setGain(source, machine_.now(), static_cast<std::int32_t>(left), static_cast<std::int32_t>(right));
  }
}

std::uint8_t SoundBlasterMixer::readPort(std::uint16_t port) {
  if (port == base_ + kIndexOffset) return index_;
  return registers_[index_];
}

void SoundBlasterMixer::writePort(std::uint16_t port, std::uint8_t value) {
  if (port == base_ + kIndexOffset) {
    index_ = value;
    return;
  }
  // The DSP reads the stereo switch while it plays: let it catch up under the old setting.
  timeline_.sync(machine_.now());
  if (index_ == kReset) {
    reset();
    return;
  }
  store(index_, value);
  if (index_ == kMaster || index_ == kVoice || index_ == kFm) applyGains();
}

}  // namespace pc
