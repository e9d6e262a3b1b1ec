// Keyboard controller: queued scan codes delivered through the output buffer and IRQ 1.
#include "pc/devices/keyboard_controller.h"

#include "pc/devices/us_layout.h"

namespace pc {

namespace {
// Status register: bit 0 output buffer full, bit 2 system flag (self test passed),
// bit 4 keyboard not inhibited.
constexpr std::uint8_t kStatusOutputFull = 0x01;
constexpr std::uint8_t kStatusIdle = 0x14;
}  // namespace

KeyboardController::KeyboardController(Machine& machine, Pic& pic)
    : machine_(machine), pic_(pic), delivery_(machine.events(), [this] { deliver(); }) {
  dataClaim_ = machine.ports().claim(kDataPort, 1, *this);
  statusClaim_ = machine.ports().claim(kStatusPort, 1, *this);
}

void KeyboardController::sendScanCode(std::uint8_t byte) {
  queue_.push_back(byte);
  scheduleDelivery();
}

void KeyboardController::pressKey(std::uint8_t scanCode, bool extended) {
  if (extended) sendScanCode(scan::kExtendedPrefix);
  sendScanCode(scanCode & 0x7F);
}

void KeyboardController::releaseKey(std::uint8_t scanCode, bool extended) {
  if (extended) sendScanCode(scan::kExtendedPrefix);
  sendScanCode(scanCode | scan::kBreakBit);
}

void KeyboardController::tapKey(std::uint8_t scanCode, bool extended) {
  pressKey(scanCode, extended);
  releaseKey(scanCode, extended);
}

bool KeyboardController::typeCharacter(char character) {
  auto stroke = keyStrokeFor(character);
  if (!stroke) return false;
  std::uint8_t modifier = stroke->ctrl ? scan::kCtrl : stroke->shift ? scan::kLeftShift : 0;
  if (modifier) pressKey(modifier);
  tapKey(stroke->scanCode);
  if (modifier) releaseKey(modifier);
  return true;
}

void KeyboardController::typeText(std::string_view text) {
  for (char c : text) typeCharacter(c);
}

void KeyboardController::scheduleDelivery() {
  if (outputFull_ || queue_.empty() || delivery_.pending()) return;
  Ticks when = lastDelivery_ + kByteSpacing;
  if (when < machine_.now()) when = machine_.now();
  delivery_.scheduleAt(when);
}

void KeyboardController::deliver() {
  if (outputFull_ || queue_.empty()) return;
  output_ = queue_.front();
  queue_.pop_front();
  outputFull_ = true;
  lastDelivery_ = machine_.now();
  pic_.raise(kIrq);
}

std::uint8_t KeyboardController::readPort(std::uint16_t port) {
  if (port == kStatusPort) return static_cast<std::uint8_t>(kStatusIdle | (outputFull_ ? kStatusOutputFull : 0));
  if (outputFull_) {
    outputFull_ = false;
    pic_.lower(kIrq);
    scheduleDelivery();
  }
  return output_;  // reading again gives the last byte once more
}

void KeyboardController::writePort(std::uint16_t, std::uint8_t) {
  // Controller and keyboard commands (LEDs, typematic rate) change nothing the machine shows.
}

}  // namespace pc
