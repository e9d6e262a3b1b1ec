// Reading the terminal's keys at the machine's service points.
#include "host/terminal_keyboard.h"

namespace host {

void TerminalKeyboard::press(const Chord& chord, std::chrono::steady_clock::time_point when) {
  bool ctrlC = chord.key == keys::kC && chord.modifiers.size() == 1 && chord.modifiers[0] == keys::kCtrl;
  if (ctrlC) {
    if (ctrlCSeen_ && when - lastCtrlC_ <= kDoubleCtrlC) {
      machine_.switchOff(kInterruptedExitCode);
      return;
    }
    ctrlCSeen_ = true;
    lastCtrlC_ = when;
  }
  send_(chord);
}

pc::Ticks TerminalKeyboard::service(pc::Ticks) {
  auto now = std::chrono::steady_clock::now();
  std::string bytes = terminal_.readAvailable();
  std::vector<Chord> chords;
  if (!bytes.empty()) {
    lastByte_ = now;
    chords = parser_.feed(bytes);
  } else if (parser_.waiting() && now - lastByte_ >= kEscapeWait) {
    chords = parser_.timeout();
  }
  for (const auto& chord : chords) {
    press(chord, now);
    if (machine_.switchedOff()) break;
  }
  for (const auto& event : parser_.takeMouseEvents()) mouse(event);
  return pc::kNever;
}

void TerminalKeyboard::mouse(const TerminalMouseEvent& event) {
  using Kind = TerminalMouseEvent::Kind;
  switch (event.kind) {
    case Kind::press: mouseButtons_ |= event.buttons; break;
    // A release that names no button lets go of all of them.
    case Kind::release: mouseButtons_ = event.buttons ? static_cast<std::uint8_t>(mouseButtons_ & ~event.buttons) : 0; break;
    // Motion with no button held: any press whose release went elsewhere is over.
    case Kind::motion: if (!event.buttons) mouseButtons_ = 0; break;
  }
  if (sendMouse_) sendMouse_(event.column, event.row, mouseButtons_);
}

}  // namespace host
