// Device 1, "PC Speaker": pulse-width modulation through timer channel 2 in one-shot mode.
// Every timer interrupt loads the channel with a pulse length looked up from the mono sample.
#pragma once

#include <array>
#include <cstdint>

#include "brellix/output/output_device.h"

namespace brellix {

// The fixed level curve: 64 for the lowest sample down to 1 for the highest, 32 at silence.
std::uint8_t pcSpeakerLevel(std::uint8_t sample);

// Pulse lengths in timer input clocks for a channel-0 divisor: they scale with the sample period.
std::array<std::uint8_t, 256> pcSpeakerPulseTable(std::uint16_t divisor);

class PcSpeakerDevice : public OutputDevice {
 public:
  static constexpr std::uint16_t kSpeakerPort = 0x61;
  static constexpr std::uint16_t kTimerControlPort = 0x43;
  static constexpr std::uint16_t kTimerChannel2Port = 0x42;

  explicit PcSpeakerDevice(OutputServices& services) : OutputDevice(services, "PC Speaker", false) {}

  void start(std::uint16_t rateHz) override;
  void setRate(std::uint16_t rateHz) override;
  void stop() override;
  bool hasTimerHandler() const override { return true; }
  void timerInterrupt(pc::Registers& registers) override;

  std::uint8_t nextPulse() const { return nextPulse_; }
  const std::array<std::uint8_t, 256>& pulseTable() const { return pulses_; }

 private:
  std::array<std::uint8_t, 256> pulses_{};
  std::uint8_t nextPulse_ = 0;
};

}  // namespace brellix
