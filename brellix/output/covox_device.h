// Devices 3 and 4, Covox Mono and Covox Stereo: a DAC on the parallel port, one sample per
// timer interrupt at the output rate.
#pragma once

#include "brellix/output/output_device.h"

namespace brellix {

// The data register of the first parallel port; no option or detection changes the ports.
inline constexpr std::uint16_t kCovoxMonoPort = 0x378;
inline constexpr std::uint16_t kCovoxLeftPort = 0x378;
inline constexpr std::uint16_t kCovoxRightPort = 0x378;

class CovoxDevice : public OutputDevice {
 public:
  CovoxDevice(OutputServices& services, std::string_view name) : OutputDevice(services, name, false) {}

  void start(std::uint16_t rateHz) override { timer().timerSetup(rateHz); }
  void setRate(std::uint16_t rateHz) override { timer().timerSetup(rateHz); }
  bool hasTimerHandler() const override { return true; }
  void timerInterrupt(pc::Registers& registers) override {
    timer().runHandlerFrame(registers, [this] { outputStep(); });
  }

 protected:
  // One sample to the DAC (the output routine contract: nothing on underrun).
  virtual void outputStep() = 0;
};

}  // namespace brellix
