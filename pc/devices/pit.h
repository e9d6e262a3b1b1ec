// The 8253/8254 programmable interval timer at 0x40-0x43: channel 0 drives IRQ 0, channel 1 is
// the refresh timer, channel 2 feeds the PC speaker. Counts run exactly in virtual time.
#pragma once

#include <array>
#include <cstdint>

#include "pc/devices/pic.h"
#include "pc/event_queue.h"
#include "pc/machine.h"
#include "pc/port_bus.h"

namespace pc {

// Told about every change of channel 2 (control word, count, gate), so that the speaker can
// render what the old state produced up to `now` before the new state applies.
class PitChannel2Listener {
 public:
  virtual ~PitChannel2Listener() = default;
  virtual void channel2Changing(Ticks now) = 0;
  virtual void channel2Changed(Ticks /*now*/) {}
};

class Pit final : public Component, public PortDevice {
 public:
  static constexpr std::uint16_t kChannel0Port = 0x40;
  static constexpr std::uint16_t kControlPort = 0x43;

  // Starts as the BIOS leaves it: channel 0 in mode 3 with divisor 65536 (18.2 Hz),
  // channel 1 in mode 2 with 18, channel 2 in mode 3 with 1331 (the beep) and its gate low.
  Pit(Machine& machine, Pic& pic);
  Pit(const Pit&) = delete;
  Pit& operator=(const Pit&) = delete;

  // The channel's OUT line at `at` (not before the last change of the channel).
  bool output(int channel, Ticks at) const;
  // The first time after `after` at which OUT changes, or kNever while nothing is counting.
  Ticks nextOutputChange(int channel, Ticks after) const;
  // Gate inputs; only channel 2's is wired to anything (port 0x61 bit 0).
  void setGate(int channel, bool high);
  bool gate(int channel) const { return channels_[check(channel)].gate; }
  std::uint8_t mode(int channel) const { return channels_[check(channel)].mode; }
  // The count in effect (1-65536); a count written in modes 2 and 3 takes over at the period's end.
  std::uint32_t reload(int channel) const { return channels_[check(channel)].reload; }
  // The counter as a latch command would read it at `at`.
  std::uint16_t counter(int channel, Ticks at) const;

  void setChannel2Listener(PitChannel2Listener* listener) { listener_ = listener; }

  std::uint8_t readPort(std::uint16_t port) override;
  void writePort(std::uint16_t port, std::uint8_t value) override;

 private:
  struct Channel {
    std::uint8_t mode = 3;    // 0-5 (6 and 7 are read as 2 and 3)
    std::uint8_t access = 3;  // 1 low byte, 2 high byte, 3 low then high
    std::uint32_t reload = 65536;
    std::uint32_t nextReload = 0;   // count written while a periodic mode runs; 0 = none
    Ticks switchAt = kNever;        // the period end at which `nextReload` takes over
    bool gate = true;
    Ticks start = kNever;           // when the running count began; kNever = not counting
    std::uint32_t startValue = 0;   // one-shot modes: counts left at `start`
    bool idleOutput = true;         // OUT while not counting
    bool armed = false;             // a complete count has been written since the control word
    std::uint16_t held = 0;         // the counter while not counting
    bool writeHigh = false;         // low/high access: the next write is the high byte
    std::uint8_t lowByte = 0;
    bool readHigh = false;
    bool latched = false;
    std::uint16_t latch = 0;
  };

  static int check(int channel) { return channel < 0 ? 0 : channel > 2 ? 2 : channel; }
  static bool periodic(const Channel& c) { return c.mode == 2 || c.mode == 3; }
  static bool gateTriggered(const Channel& c) { return c.mode == 1 || c.mode == 5; }
  void settle(int channel, Ticks now);
  void startCounting(int channel, Ticks now);
  void stopCounting(int channel, Ticks now);
  void writeControl(std::uint8_t value);
  void writeCount(int channel, std::uint8_t value);
  void loadCount(int channel, std::uint32_t count);
  void scheduleChannel0();
  void channel0Edge();
  void notifyChanging(int channel);
  void notifyChanged(int channel);

  Machine& machine_;
  Pic& pic_;
  std::array<Channel, 3> channels_{};
  Event channel0Event_;
  PitChannel2Listener* listener_ = nullptr;
  PortClaim claim_;
};

}  // namespace pc
