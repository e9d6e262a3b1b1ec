// Console unit: windowed text output into video memory and the host stream, keys, delay, tone.
#include "pc/console/console.h"

#include <vector>

#include "pc/host_text.h"

namespace pc {

namespace {
constexpr std::uint8_t kVideoVector = 0x10;
constexpr std::uint8_t kKeyboardVector = 0x16;
constexpr std::uint16_t kPitChannel2 = 0x42;
constexpr std::uint16_t kPitControl = 0x43;
constexpr std::uint16_t kSpeakerPort = 0x61;
constexpr std::uint8_t kSpeakerBits = 0x03;  // timer 2 gate and speaker data
constexpr std::uint8_t kChannel2SquareWave = 0xB6;
}  // namespace

Console::Console(Machine& machine, TextVideo& video) : machine_(machine), video_(video) {}

int Console::cursorColumn() const { return video_.cursorColumn(video_.activePage()); }

int Console::cursorRow() const { return video_.cursorRow(video_.activePage()); }

// Goes through the int 10h vector rather than video_, so a program that hooks int 10h sees every
// cursor move the console makes.
void Console::placeCursor(int column, int row) {
  Registers r;
  r.ax = 0x0200;
  r.setBh(video_.activePage());
  r.setDl(static_cast<std::uint8_t>(column));
  r.setDh(static_cast<std::uint8_t>(row));
  machine_.interrupt(kVideoVector, r);
}

// Each program keeps its own window, attribute and pending key, found by the number programSource_
// returns; without a source, every caller shares entry 0.
Console::State& Console::state() const { return states_[programSource_ ? programSource_() : 0]; }

void Console::setProgramSource(std::function<std::uint16_t()> source) { programSource_ = std::move(source); }

void Console::forgetProgram(std::uint16_t program) { states_.erase(program); }

// Window coordinates are 1-based and inclusive, while CellRect is 0-based: a window of 1,1,80,25
// gives cells 0,0 to 79,24.
CellRect Console::windowCells() const {
  const Window& w = state().window;
  return CellRect{w.left - 1, w.top - 1, w.right - 1, w.bottom - 1};
}

// Moves down within the window; on its bottom row it scrolls the window up one line instead,
// blanking with the current attribute, and row stays put.
void Console::lineFeed(int& row) {
  if (row < state().window.bottom - 1) {
    ++row;
    return;
  }
  video_.scroll(windowCells(), 1, state().attribute, video_.activePage());
}

// Text goes to the host stream first, flushed on each call, then into video memory. Printable
// characters are gathered into one-row runs for putCells, and a run is flushed before any control
// character or wrap moves the position.
void Console::write(std::string_view text) {
  if (text.empty()) return;
  const std::uint8_t attribute = state().attribute;
  if (auto* host = machine_.find<HostTextOutput>()) {
    host->text(text, attribute);
    host->flush();
  }
  std::uint8_t page = video_.activePage();
  CellRect box = windowCells();
  int column = cursorColumn();
  int row = cursorRow();
  // A cursor left outside the window (by the BIOS or a window change) is brought inside.
  if (column < box.left || column > box.right) column = box.left;
  if (row < box.top || row > box.bottom) row = box.top;
  std::vector<ScreenCell> run;
  int runStart = column;
  auto flush = [&] {
    if (!run.empty()) video_.putCells(runStart, row, run.data(), static_cast<int>(run.size()), page);
    run.clear();
  };
  for (char ch : text) {
    switch (ch) {
      case '\a': break;
      case '\b':
        flush();
        if (column > box.left) --column;
        break;
      case '\r':
        flush();
        column = box.left;
        break;
      case '\n':
        flush();
        lineFeed(row);
        break;
      default:
        if (run.empty()) runStart = column;
        run.push_back(ScreenCell{static_cast<std::uint8_t>(ch), attribute});
        // Wrapping happens right after the rightmost cell is written: with box.right 79, writing
        // column 79 makes column 80, so the run is flushed and the next character lands on the
        // following line.
        if (++column > box.right) {
          flush();
          column = box.left;
          lineFeed(row);
        }
        break;
    }
  }
  flush();
  placeCursor(column, row);
}

void Console::writeLine(std::string_view text) {
  write(text);
  write("\r\n");
}

// x and y are 1-based and relative to the window. With window left 11, x=5 gives screen column 14
// (0-based). A position outside the window is ignored.
void Console::gotoXY(int x, int y) {
  const Window& w = state().window;
  int column = w.left - 1 + x - 1;
  int row = w.top - 1 + y - 1;
  if (x < 1 || y < 1 || column > w.right - 1 || row > w.bottom - 1) return;
  placeCursor(column, row);
}

// The inverse of gotoXY, so it goes below 1 when the cursor lies left of or above the window.
int Console::whereX() const { return cursorColumn() - (state().window.left - 1) + 1; }

int Console::whereY() const { return cursorRow() - (state().window.top - 1) + 1; }

// A scroll of 0 lines blanks the whole window with the current attribute.
void Console::clearScreen() {
  const State& s = state();
  video_.scroll(windowCells(), 0, s.attribute, video_.activePage());
  placeCursor(s.window.left - 1, s.window.top - 1);
}

void Console::clearEndOfLine() {
  CellRect line = windowCells();
  line.left = cursorColumn();
  line.top = line.bottom = cursorRow();
  video_.scroll(line, 0, state().attribute, video_.activePage());
}

// Shifts the rows from the cursor down to the window bottom by one, leaving the cursor row blank
// and dropping the bottom row. deleteLine does the reverse.
void Console::insertLine() {
  CellRect below = windowCells();
  below.top = cursorRow();
  video_.scroll(below, -1, state().attribute, video_.activePage());
}

void Console::deleteLine() {
  CellRect below = windowCells();
  below.top = cursorRow();
  video_.scroll(below, 1, state().attribute, video_.activePage());
}

// Keeps background bits 4-6 and takes the foreground and blink bits from colour: attribute 0x17
// with colour 0x8E gives 0x9E.
void Console::textColor(std::uint8_t colour) {
  std::uint8_t& attribute = state().attribute;
  attribute = static_cast<std::uint8_t>((attribute & 0x70) | (colour & 0x8F));
}

void Console::textBackground(std::uint8_t colour) {
  std::uint8_t& attribute = state().attribute;
  attribute = static_cast<std::uint8_t>((attribute & 0x8F) | ((colour & 0x07) << 4));
}

// Rectangles that are reversed or off the screen are ignored. A valid one also moves the cursor to
// its top-left corner.
void Console::window(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x1 > x2 || y1 > y2 || x2 > TextVideo::kColumns || y2 > TextVideo::kRows) return;
  state().window = Window{x1, y1, x2, y2};
  gotoXY(1, 1);
}

bool Console::keyPressed() {
  if (state().scanCodePending) return true;
  Registers r;
  r.ax = 0x0100;
  // Presetting the zero flag means a vector that returns without touching the flags reports no
  // key.
  r.flags = Registers::kZero;  // no keyboard service: no key
  machine_.interrupt(kKeyboardVector, r);
  return !r.zero();
}

// An extended key returns 0 first and its scan code on the next call. The scan code is held per
// program.
std::uint8_t Console::readKey() {
  State& s = state();
  if (s.scanCodePending) {
    s.scanCodePending = false;
    return s.pendingScanCode;
  }
  Registers r;
  r.ax = 0x0000;
  machine_.interrupt(kKeyboardVector, r);
  if (r.al() == 0) {
    s.pendingScanCode = r.ah();
    s.scanCodePending = true;
  }
  return r.al();
}

void Console::delay(int milliseconds) {
  if (milliseconds > 0) machine_.advanceBy(pc::milliseconds(milliseconds));
}

// The divisor is the PIT input rate over hz. Channel 2 is programmed with the control word, then
// the low and high bytes, before the gate and speaker bits are set.
void Console::sound(int hz) {
  if (hz <= 18) return;  // below the slowest rate channel 2 can make
  auto divisor = static_cast<std::uint16_t>(kPitInputHz / hz);
  machine_.out8(kPitControl, kChannel2SquareWave);
  machine_.out8(kPitChannel2, divisor & 0xFF);
  machine_.out8(kPitChannel2, divisor >> 8);
  machine_.out8(kSpeakerPort, machine_.in8(kSpeakerPort) | kSpeakerBits);
}

void Console::noSound() { machine_.out8(kSpeakerPort, machine_.in8(kSpeakerPort) & ~kSpeakerBits); }

}  // namespace pc
