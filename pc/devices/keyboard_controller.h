// The keyboard controller: output buffer at port 0x60, status at 0x64, IRQ 1. The host side
// queues scan-code bytes; they reach the buffer one at a time, spaced in virtual time, each
// only after the previous one was read, as a real keyboard's serial line delivers them.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

#include "pc/devices/pic.h"
#include "pc/event_queue.h"
#include "pc/machine.h"
#include "pc/port_bus.h"

namespace pc {

class KeyboardController final : public Component, public PortDevice {
 public:
  static constexpr std::uint16_t kDataPort = 0x60;
  static constexpr std::uint16_t kStatusPort = 0x64;
  static constexpr int kIrq = 1;
  // About what a keyboard's serial line needs per byte.
  static constexpr Ticks kByteSpacing = milliseconds(1);

  KeyboardController(Machine& machine, Pic& pic);
  KeyboardController(const KeyboardController&) = delete;
  KeyboardController& operator=(const KeyboardController&) = delete;

  // --- Host side (scan code set 1).
  void sendScanCode(std::uint8_t byte);
  // Make and break codes; `extended` sends the E0 prefix first (grey arrows, right Ctrl/Alt).
  void pressKey(std::uint8_t scanCode, bool extended = false);
  void releaseKey(std::uint8_t scanCode, bool extended = false);
  void tapKey(std::uint8_t scanCode, bool extended = false);
  // Types a character on the US layout (with Shift or Ctrl held around it as needed);
  // false when no key types it.
  bool typeCharacter(char character);
  void typeText(std::string_view text);
  // Bytes not yet read by the CPU, the one in the output buffer included.
  std::size_t pendingBytes() const { return queue_.size() + (outputFull_ ? 1 : 0); }

  std::uint8_t readPort(std::uint16_t port) override;
  void writePort(std::uint16_t port, std::uint8_t value) override;

 private:
  void scheduleDelivery();
  void deliver();

  Machine& machine_;
  Pic& pic_;
  std::deque<std::uint8_t> queue_;
  std::uint8_t output_ = 0;
  bool outputFull_ = false;
  Ticks lastDelivery_ = -kByteSpacing;
  Event delivery_;
  PortClaim dataClaim_;
  PortClaim statusClaim_;
};

}  // namespace pc
