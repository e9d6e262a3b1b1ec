// Text stream and full-screen view of the machine's text screen.
#include "host/terminal_screen.h"

#include <algorithm>

#include "host/cp437.h"
#include "host/terminal.h"
#include "pc/address_space.h"

namespace host {

namespace {

constexpr auto kFramePeriod = std::chrono::milliseconds(30);
constexpr std::uint8_t kPlainAttribute = 0x07;
// Text kept while a pop-up shows the screen, for the text stream after it.
constexpr std::size_t kMostHeldText = 64 * 1024;
// PC colour numbers (blue, green, cyan, red, ...) to ANSI colour numbers (red, green, yellow, blue, ...).
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string sgr(std::uint8_t attribute, bool defaultBlack) {
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x07;  // bit 7 blinks on the PC: the background stays dark
  std::string code = "\x1b[0;";
  code += std::to_string((foreground & 8 ? 90 : 30) + kAnsiOfPc[foreground & 7]);
  if (background != 0 || !defaultBlack) code += ";" + std::to_string(40 + kAnsiOfPc[background]);
  return code + "m";
}

}  // namespace

TerminalScreen::TerminalScreen(pc::Machine& machine, Sink sink, Options options)
    : machine_(machine), sink_(std::move(sink)), options_(options) {}

TerminalScreen::~TerminalScreen() {
  programEnded();
  if (options_.colours && attribute_ != kPlainAttribute) pending_ += "\x1b[0m";
  if (carriageReturnHeld_) pending_ += '\r';
  flush();
}

void TerminalScreen::setColour(std::uint8_t attribute) {
  if (!options_.colours || attribute == attribute_) return;
  attribute_ = attribute;
  pending_ += attribute == kPlainAttribute ? std::string("\x1b[0m") : sgr(attribute, true);
}

void TerminalScreen::append(std::uint8_t c) {
  switch (c) {
    case '\n':
      // The background colour must not run on to the end of the line.
      if (options_.colours && (attribute_ & 0x70)) setColour(kPlainAttribute);
      pending_ += '\n';
      return;
    case '\r':
    case '\b':
    case '\a':
    case '\t':
      pending_ += static_cast<char>(c);
      return;
    default:
      // Other control characters are glyphs on the PC; shown as such they cannot act on the
      // host terminal.
      appendCp437(pending_, c);
  }
}

void TerminalScreen::text(std::string_view characters, std::uint8_t attribute) {
  if (showingScreen_) {  // the screen view shows it; kept for the text stream in case of a give-back
    if (heldBytes_ + characters.size() <= kMostHeldText) {
      held_.push_back(HeldText{std::string(characters), attribute});
      heldBytes_ += characters.size();
    }
    return;
  }
  for (char ch : characters) {
    auto c = static_cast<std::uint8_t>(ch);
    // Lines end with '\n' alone (a terminal adds its own carriage return).
    if (carriageReturnHeld_ && c != '\n') pending_ += '\r';
    carriageReturnHeld_ = c == '\r';
    if (c == '\r') continue;
    if (c != '\n') setColour(attribute);
    append(c);
  }
  if (pending_.size() > 4096) flush();
}

void TerminalScreen::flush() {
  if (pending_.empty()) return;
  sink_(pending_);
  pending_.clear();
}

void TerminalScreen::screenTakenOver() {
  if (!options_.fullScreen || showingScreen_) return;
  if (attribute_ != kPlainAttribute && options_.colours) pending_ += "\x1b[0m";
  attribute_ = kPlainAttribute;
  flush();
  showingScreen_ = true;
  Terminal::setScreenActive(true);
  sink_("\x1b[?1049h\x1b[?7l\x1b[2J");
  sink_(drawScreen(true));
  lastDraw_ = std::chrono::steady_clock::now();
}

void TerminalScreen::programEnded() {
  if (!showingScreen_) return;
  showingScreen_ = false;
  held_.clear();
  heldBytes_ = 0;
  Terminal::setScreenActive(false);
  sink_(Terminal::kLeaveScreen);
}

void TerminalScreen::screenGivenBack() {
  if (!showingScreen_) return;
  std::vector<HeldText> held = std::move(held_);
  programEnded();
  for (const HeldText& t : held) text(t.characters, t.attribute);
  flush();
}

pc::Ticks TerminalScreen::service(pc::Ticks) {
  if (showingScreen_) {
    auto now = std::chrono::steady_clock::now();
    if (now - lastDraw_ >= kFramePeriod) {
      lastDraw_ = now;
      bool everything = options_.resized && options_.resized();
      std::string frame = (everything ? "\x1b[0m\x1b[2J" : "") + drawScreen(everything);
      if (!frame.empty()) sink_(frame);
    }
  }
  flush();
  return pc::kNever;
}

std::string TerminalScreen::drawScreen(bool everything) {
  const pc::AddressSpace& memory = machine_.memory();
  std::uint8_t mode = memory.read8(pc::bda::kVideoMode);
  int columns = std::clamp<int>(memory.read16(pc::bda::kScreenColumns), 40, 132);
  int rowsMinusOne = memory.read8(pc::bda::kScreenRowsMinusOne);
  int rows = rowsMinusOne >= 24 && rowsMinusOne < 60 ? rowsMinusOne + 1 : 25;
  std::uint32_t page = memory.read8(pc::bda::kActivePage) & 7;
  std::uint32_t base = (mode == 7 ? 0xB0000u : 0xB8000u) + memory.read16(0x44E);

  std::vector<std::uint16_t> frame(static_cast<std::size_t>(columns * rows));
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = memory.read16(static_cast<std::uint32_t>(base + 2 * i));
  if (columns != lastColumns_ || frame.size() != lastFrame_.size()) everything = true;

  std::string out;
  for (int row = 0; row < rows; ++row) {
    auto first = frame.begin() + row * columns;
    if (!everything && std::equal(first, first + columns, lastFrame_.begin() + row * columns)) continue;
    out += "\x1b[" + std::to_string(row + 1) + ";1H";
    int current = -1;
    for (int column = 0; column < columns; ++column) {
      std::uint16_t cell = first[column];
      std::uint8_t attribute = cell >> 8;
      if (attribute != current) {
        out += sgr(attribute, false);
        current = attribute;
      }
      appendCp437(out, static_cast<std::uint8_t>(cell & 0xFF));
    }
  }
  // The BIOS cursor of the active page; a start line with bit 5 set hides it.
  std::uint8_t cursorColumn = memory.read8(pc::bda::kCursorPositions + 2 * page);
  std::uint8_t cursorRow = memory.read8(pc::bda::kCursorPositions + 2 * page + 1);
  bool hidden = (memory.read8(pc::bda::kCursorShape + 1) & 0x20) != 0 || cursorRow >= rows || cursorColumn >= columns;
  std::string cursor = hidden ? "\x1b[?25l" : "\x1b[" + std::to_string(cursorRow + 1) + ";" + std::to_string(cursorColumn + 1) + "H\x1b[?25h";
  if (!out.empty() || cursor != lastCursor_ || everything) out += "\x1b[0m" + cursor;
  lastCursor_ = cursor;
  lastFrame_ = std::move(frame);
  lastColumns_ = columns;
  return out;
}

}  // namespace host
