// Raw mode on and off, non-blocking reads, complete writes.
#include "host/terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace host {

namespace {
// What a signal handler needs to put the terminal back: process-wide by nature, because
// signals are.
struct termios savedMode;
// The flags are sig_atomic_t so emergencyRestore, which reads only them and savedMode, can run
// from a signal handler.
volatile std::sig_atomic_t haveSavedMode = 0;
volatile std::sig_atomic_t screenActive = 0;
volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t mouseReporting = 0;
volatile std::sig_atomic_t titlePushed = 0;
// Title stack of xterm and its kin (tmux too): keep the current title, and take it back.
constexpr std::string_view kPushTitle = "\x1b[22;0t";
constexpr std::string_view kPopTitle = "\x1b[23;0t";

// Only sets the flag; takeResized reads and clears it.
void onWindowChange(int) { resized = 1; }
}  // namespace

Terminal::Terminal() {
  inputIsTerminal_ = ::isatty(STDIN_FILENO) == 1;
  outputIsTerminal_ = ::isatty(STDOUT_FILENO) == 1;
  struct sigaction action {};
  action.sa_handler = onWindowChange;
  sigemptyset(&action.sa_mask);
  // SA_RESTART restarts system calls a resize interrupts. The handler is installed even without a
  // terminal, and the previous one is put back in the destructor.
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, &previousWinch_);
  if (!inputIsTerminal_) return;
  struct termios mode {};
  if (::tcgetattr(STDIN_FILENO, &mode) != 0) return;
  savedMode = mode;
  haveSavedMode = 1;
  // Input is no longer line-buffered or echoed, and Ctrl+C, Ctrl+Z, Ctrl+S and Ctrl+Q arrive as
  // bytes. A carriage return is not turned into a newline.
  mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
  mode.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR | BRKINT));
  // VMIN and VTIME at 0 make read return at once with whatever is there, possibly nothing.
  mode.c_cc[VMIN] = 0;
  mode.c_cc[VTIME] = 0;
  // The saved mode is stored before this call, but the destructor restores it only when raw mode
  // was set.
  raw_ = ::tcsetattr(STDIN_FILENO, TCSADRAIN, &mode) == 0;
}

Terminal::~Terminal() {
  // Each flag is cleared after it is undone, so emergencyRestore afterwards repeats nothing.
  setMouseReporting(false);
  if (screenActive) write(kLeaveScreen);
  screenActive = 0;
  if (titlePushed) write(kPopTitle);
  titlePushed = 0;
  if (raw_) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &savedMode);
  haveSavedMode = 0;
  sigaction(SIGWINCH, &previousWinch_, nullptr);
}

void Terminal::setTitle(std::string_view title) {
  if (!outputIsTerminal_) return;
  // The user's title is pushed once, before the first title set, so the destructor's pop brings it
  // back.
  if (!titlePushed) {
    write(kPushTitle);
    titlePushed = 1;
  }
  std::string sequence = "\x1b]2;";
  for (char c : title)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) sequence.push_back(c);
  sequence += "\x07";
  write(sequence);
}

bool Terminal::takeResized() {
  if (!resized) return false;
  resized = 0;
  return true;
}

void Terminal::write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    // Partial writes continue from where they stopped, and EINTR is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a closed pipe: nothing more to show
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string Terminal::readAvailable() {
  std::string bytes;
  if (!inputIsTerminal_) return bytes;
  for (;;) {
    struct pollfd p {STDIN_FILENO, POLLIN, 0};
    // A zero timeout never waits. The loop gathers everything pending and stops at the first empty
    // poll or at end of input.
    if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) break;
    char buffer[256];
    ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

void Terminal::setMouseReporting(bool on) {
  // Writes only on a change and only to a terminal.
  if (!outputIsTerminal_ || on == (mouseReporting != 0)) return;
  mouseReporting = on ? 1 : 0;
  write(on ? kMouseOn : kMouseOff);
}

void Terminal::setScreenActive(bool active) { screenActive = active ? 1 : 0; }

void Terminal::emergencyRestore() {
  if (mouseReporting) {
    // Raw ::write is used once per sequence, its result ignored, and no flag is cleared.
    ssize_t ignored = ::write(STDOUT_FILENO, kMouseOff.data(), kMouseOff.size());
    (void)ignored;
  }
  if (screenActive) {
    ssize_t ignored = ::write(STDOUT_FILENO, kLeaveScreen.data(), kLeaveScreen.size());
    (void)ignored;
  }
  if (titlePushed) {
    ssize_t ignored = ::write(STDOUT_FILENO, kPopTitle.data(), kPopTitle.size());
    (void)ignored;
  }
  // Restores the saved mode even when raw mode was never set.
  if (haveSavedMode) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &savedMode);
}

}  // namespace host
