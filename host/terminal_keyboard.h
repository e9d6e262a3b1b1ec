// Keys typed in the host terminal, typed into the machine's keyboard, and the terminal's mouse
// reports, handed to the mouse driver. Ctrl-C reaches the program as Ctrl-C; a second Ctrl-C
// within a second switches the machine off (exit code 130).
#pragma once

#include <chrono>

#include "host/key_script.h"
#include "host/session.h"
#include "host/terminal.h"
#include "host/terminal_keys.h"

namespace host {

class TerminalKeyboard final : public HostService {
 public:
  static constexpr int kInterruptedExitCode = 130;
  static constexpr std::chrono::milliseconds kDoubleCtrlC{1000};
  // How long a lone Esc byte waits for the rest of an escape sequence. A terminal sends a
  // sequence in one write, so its bytes arrive together; the wait only covers a slow link, and
  // it is part of how long Esc takes to stop the music.
  static constexpr std::chrono::milliseconds kEscapeWait{15};

  TerminalKeyboard(pc::Machine& machine, Terminal& terminal, ChordSender send)
      : machine_(machine), terminal_(terminal), send_(std::move(send)) {}
  // Where the terminal's mouse reports go (the machine's mouse driver).
  void setMouseSender(MouseSender send) { sendMouse_ = std::move(send); }
  pc::Ticks service(pc::Ticks now) override;
  // Handles one key; public so that the Ctrl-C rule can be tested without a terminal.
  void press(const Chord& chord, std::chrono::steady_clock::time_point when);
  // Handles one mouse report: the buttons held follow its presses and releases.
  void mouse(const TerminalMouseEvent& event);

 private:
  pc::Machine& machine_;
  Terminal& terminal_;
  ChordSender send_;
  TerminalKeyParser parser_;
  std::chrono::steady_clock::time_point lastByte_{};
  std::chrono::steady_clock::time_point lastCtrlC_{};
  bool ctrlCSeen_ = false;
  MouseSender sendMouse_;
  std::uint8_t mouseButtons_ = 0;
};

}  // namespace host
