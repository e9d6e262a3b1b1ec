// Handing queued keys to the keyboard controller when the machine can take them.
#include "host/key_queue.h"

#include "pc/bios/bios_keyboard.h"
#include "pc/devices/keyboard_controller.h"

namespace host {

void KeyQueue::push(const Chord& chord) {
  chords_.push_back(chord);
  handOn();
}

bool KeyQueue::machineCanTakeKey() const {
  const auto* controller = machine_.find<pc::KeyboardController>();
  if (!controller || controller->pendingBytes() > 0) return false;
  const auto* bios = machine_.find<pc::BiosKeyboard>();
  return !bios || bios->bufferHasRoom();
}

void KeyQueue::handOn() {
  auto* controller = machine_.find<pc::KeyboardController>();
  if (!controller) return;
  // One chord at a time: its bytes reach the BIOS before the next chord is looked at.
  if (!chords_.empty() && machineCanTakeKey()) {
    for (std::uint8_t byte : scanCodesOf(chords_.front())) controller->sendScanCode(byte);
    chords_.pop_front();
  }
}

pc::Ticks KeyQueue::service(pc::Ticks now) {
  handOn();
  return chords_.empty() ? pc::kNever : now + kRetryInterval;
}

}  // namespace host
