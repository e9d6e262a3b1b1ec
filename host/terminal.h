// The host terminal: raw key input on standard input (when it is a terminal) and output on
// standard output, restored exactly as found, also from a signal handler in an emergency.
#pragma once

#include <csignal>
#include <string>
#include <string_view>

namespace host {

class Terminal {
 public:
  // Puts standard input into raw mode when it is a terminal (no echo, no line editing, no
  // signal keys: Ctrl-C arrives as a byte); output processing stays as it is.
  Terminal();
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool inputIsTerminal() const { return inputIsTerminal_; }
  bool outputIsTerminal() const { return outputIsTerminal_; }

  void write(std::string_view bytes);
  // The bytes typed so far, without waiting.
  std::string readAvailable();

  // Sets the window title; the first call keeps the terminal's own title on its title stack,
  // and it comes back when the terminal is restored.
  void setTitle(std::string_view title);

  // True once after the terminal window changed its size (the screen view draws everything).
  bool takeResized();

  // xterm's mouse reporting (every motion, with or without a button held, in SGR form) on or
  // off; only on a terminal. It is off again when the terminal is restored, also in an
  // emergency.
  void setMouseReporting(bool on);
  static constexpr std::string_view kMouseOn = "\x1b[?1003h\x1b[?1006h";
  static constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1003l";

  // The full-screen view is on: an emergency restore must leave it too.
  static void setScreenActive(bool active);
  // Restores the terminal from a signal handler (async-signal-safe).
  static void emergencyRestore();
  // What leaves the full-screen view: normal attributes, cursor shown, wrapping on, the
  // terminal's own screen back.
  static constexpr std::string_view kLeaveScreen = "\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1049l";

 private:
  bool inputIsTerminal_ = false;
  bool outputIsTerminal_ = false;
  bool raw_ = false;
  bool titleSet_ = false;
  struct sigaction previousWinch_ {};
};

}  // namespace host
