// DSP handshakes and mixer chip access.
#include "soundkit/dsp_port.h"

namespace soundkit {

bool DspPort::reset() {
  machine_.out8(port(kReset), 1);
  // The reset line must stay high for a few microseconds: three bus cycles.
  for (int i = 0; i < 3; ++i) machine_.in8(port(kReset));
  machine_.out8(port(kReset), 0);
  for (int i = 0; i < kResetPolls; ++i) {
    if ((machine_.in8(port(kReadStatus)) & 0x80) && machine_.in8(port(kReadData)) == kResetAnswer) return true;
  }
  return false;
}

bool DspPort::write(std::uint8_t value) {
  for (int i = 0; i < kWritePolls; ++i) {
    if ((machine_.in8(port(kWrite)) & 0x80) == 0) {
      machine_.out8(port(kWrite), value);
      return true;
    }
  }
  return false;
}

std::optional<std::uint8_t> DspPort::read() {
  for (int i = 0; i < kReadPolls; ++i)
    if (machine_.in8(port(kReadStatus)) & 0x80) return machine_.in8(port(kReadData));
  return std::nullopt;
}

std::optional<std::uint16_t> DspPort::version() {
  if (!write(kVersion)) return std::nullopt;
  auto major = read();
  auto minor = read();
  if (!major || !minor) return std::nullopt;
  return static_cast<std::uint16_t>((*major << 8) | *minor);
}

void DspPort::mixerWrite(std::uint8_t reg, std::uint8_t value) {
  machine_.out8(port(kMixerIndex), reg);
  machine_.out8(port(kMixerData), value);
}

std::uint8_t DspPort::mixerRead(std::uint8_t reg) {
  machine_.out8(port(kMixerIndex), reg);
  return machine_.in8(port(kMixerData));
}

bool DspPort::mixerPresent() {
  // The chip keeps the upper three bits of each level half and reads the lowest as 1, so
  // these patterns come back unchanged; an empty port reads 0xFF.
  constexpr std::uint8_t kPatterns[] = {0x13, 0x35};
  const std::uint8_t saved = mixerRead(kMixerMaster);
  bool present = true;
  for (std::uint8_t pattern : kPatterns) {
    mixerWrite(kMixerMaster, pattern);
    if (mixerRead(kMixerMaster) != pattern) present = false;
  }
  mixerWrite(kMixerMaster, saved);
  return present;
}

}  // namespace soundkit
