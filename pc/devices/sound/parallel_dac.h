// A Covox-style DAC on the first parallel port: the byte written to the data register (0x378)
// is the output level, unsigned with 128 as the rest position. Status (0x379) reports an idle
// printer and the control register (0x37A) reads back what was written.
#pragma once

#include <cstdint>

#include "pc/machine.h"
#include "pc/port_bus.h"
#include "pc/sound/sound_timeline.h"

namespace pc {

class ParallelDac final : public Component, public PortDevice {
 public:
  static constexpr std::uint16_t kDataPort = 0x378;
  static constexpr std::uint16_t kStatusPort = 0x379;
  static constexpr std::uint16_t kControlPort = 0x37A;
  // Status bits of a printer that is on line and ready: not busy, selected, no error.
  static constexpr std::uint8_t kIdleStatus = 0xDF;

  ParallelDac(Machine& machine, SoundTimeline& timeline);
  ParallelDac(const ParallelDac&) = delete;
  ParallelDac& operator=(const ParallelDac&) = delete;

  SoundSourceId source() const { return source_; }
  std::uint8_t data() const { return data_; }

  std::uint8_t readPort(std::uint16_t port) override;
  void writePort(std::uint16_t port, std::uint8_t value) override;

 private:
  Machine& machine_;
  SoundTimeline& timeline_;
  SoundSourceId source_;
  std::uint8_t data_ = 128;
  std::uint8_t control_ = 0x0C;
  PortClaim claim_;
};

}  // namespace pc
