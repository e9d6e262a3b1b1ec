// The record every output of the player fills in: a name, whether it moves samples by its
// own transfer engine, and its procedures. Each device is a subclass in its own file here;
// the device table (device_table.cpp) lists them in their numbered order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "brellix/timer/timer_services.h"

namespace pc {
class Machine;
}

namespace brellix {

class BlockFetch;
class SoundBlasterCard;

// What a device may use: the machine's ports and services, the timer, and the block fetch.
struct OutputServices {
  pc::Machine& machine;
  TimerServices& timer;
  BlockFetch& fetch;
  // The one card state devices 5, 6 and 7 share; made by the first of them.
  std::shared_ptr<SoundBlasterCard> soundBlaster;
};

class OutputDevice : public TimerHandler {
 public:
  static constexpr std::size_t kMaxNameLength = 30;

  OutputDevice(OutputServices& services, std::string_view name, bool dmaDriven)
      : services_(services), name_(name.substr(0, kMaxNameLength)), dmaDriven_(dmaDriven) {}

  const std::string& name() const { return name_; }
  // 1 when the device moves samples by its own transfer engine instead of one timer
  // interrupt per sample: the block fetch then holds back one frame of every block.
  bool dmaDriven() const { return dmaDriven_; }

  // The record's procedures; a slot a device does not fill does nothing.
  virtual bool detect() { return true; }
  virtual void start(std::uint16_t /*rateHz*/) {}
  // Changes the output rate while running.
  virtual void setRate(std::uint16_t /*rateHz*/) {}
  // The nearest rate the device can really produce; by default the timer's rate rounding.
  virtual std::uint16_t adjustRate(std::uint16_t rateHz) { return TimerServices::rateRounding(rateHz); }
  // Whether the device replaces the timer interrupt while it runs (timerInterrupt below).
  virtual bool hasTimerHandler() const { return false; }
  void timerInterrupt(pc::Registers& /*registers*/) override {}
  // Called once per pass of the main program's loop; false once the device has nothing more
  // to do (the caller does not use it).
  virtual bool poll() { return true; }
  virtual void stop() {}
  // Called by start device before start(): devices with a transfer buffer refill it with silence.
  virtual void resetTransferBuffer() {}
  // Called once at program start, before the memory pools take every free DOS block: the
  // place to obtain buffers the hardware must reach.
  virtual void prepare() {}

 protected:
  OutputServices& services() { return services_; }
  pc::Machine& machine() { return services_.machine; }
  TimerServices& timer() { return services_.timer; }
  BlockFetch& fetch() { return services_.fetch; }

 private:
  OutputServices& services_;
  std::string name_;
  bool dmaDriven_;
};

}  // namespace brellix
