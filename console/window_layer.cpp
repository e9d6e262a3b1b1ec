// Window stack, shadows, screen save and restore, direct writes and push buttons.
#include "console/window_layer.h"

#include <algorithm>

#include "pc/bios_calls.h"
#include "pc/machine.h"
#include "pc/mouse_calls.h"

namespace console {

namespace {

// Titles longer than this are cut to this many characters when openWindow builds the window
// record, so drawFrame never sees a longer one.
constexpr std::size_t kMaxTitleLength = 63;
// Row width used for absolute positions in writeAt and for the column clip in setAttributes; also
// the least row width assumed when cellAddress and putRun bound the screen's memory.
constexpr int kAbsoluteRowWidth = 80;
// Drawn by pushButton along the row under the button as its shadow.
constexpr std::uint8_t kUpperHalfBlock = 0xDF;
// Drawn by pushButton in the cell just right of the button's last character.
constexpr std::uint8_t kLowerHalfBlock = 0xDC;
// Only the first mark in a label counts, and only when a character follows it; that mark is not
// shown.
constexpr char kHotKeyMark = '~';

// Frame set indexes.
enum : std::size_t { kTopLeft, kTop, kTopRight, kLeft, kRight, kBottomLeft, kBottom, kBottomRight };

// Bottom-right corner in the same 1-based screen columns and rows as x1 and y1.
struct Corner {
  int x2;
  int y2;
};

// The bottom-right corner by style, from the open operation's third and fourth numbers.
Corner cornerOfStyle(int style, int x1, int y1, int third, int fourth) {
  // Example: style 1 with x1 10, y1 5, third 20, fourth 6 gives (33, 12), a window 24 wide and 8
  // high; style 4 with the same numbers gives (30, 14); any other style takes the third and fourth
  // numbers as the corner itself.
  switch (style) {
    case 1: case 2: case 7: case 8: return {x1 + third + 3, y1 + fourth + 1};
    case 4: return {x1 + third, y1 + fourth + 3};
    default: return {third, fourth};
  }
}

// 0 none, 1 both scroll bars and the close box, 2 the vertical bar and the close box.
int decorationOfStyle(int style) {
  // drawDecoration reads this kind; styles outside 1, 2, 5 and 6 get no decoration at all.
  switch (style) {
    case 1: case 6: return 1;
    case 2: case 5: return 2;
    default: return 0;
  }
}

}  // namespace

// The geometry is read once here; later mode changes are only seen after initialise is called
// again.
WindowLayer::WindowLayer(pc::Machine& machine) : machine_(machine) { initialise(); }

void WindowLayer::initialise() {
  geometry_ = ScreenGeometry::read(machine_);
  // Records are dropped without putting their saved screens back, so whatever windows are open
  // stay drawn.
  stack_.clear();
  titleColour_ = frameColour_ = textColour_ = shadowColour_ = 0;
  buttonColour_ = buttonShadowColour_ = hotKeyColour_ = 0;
}

// May be null; every caller checks it and falls back to a default window or to textColour_.
pc::Console* WindowLayer::console() const { return machine_.find<pc::Console>(); }

// Example: without a VGA 0x9F becomes 0x1F, dropping the bright-background bit; with a VGA the
// value passes unchanged.
std::uint8_t WindowLayer::colour(std::uint8_t value) const { return geometry_.vga ? value : value & 0x7F; }

void WindowLayer::setWindowColours(std::uint8_t title, std::uint8_t frame, std::uint8_t text, std::uint8_t shadow) {
  titleColour_ = colour(title);
  frameColour_ = colour(frame);
  textColour_ = colour(text);
  shadowColour_ = colour(shadow);
}

void WindowLayer::setButtonColours(std::uint8_t button, std::uint8_t buttonShadow) {
  buttonColour_ = colour(button);
  buttonShadowColour_ = colour(buttonShadow);
}

void WindowLayer::setColours(std::uint32_t windowColours, std::uint32_t buttonColours) {
  // Index 3 is the top byte: 0x1F2E3F40 gives title 0x1F, frame 0x2E, text 0x3F, shadow 0x40.
  auto byte = [](std::uint32_t packed, int index) { return static_cast<std::uint8_t>(packed >> (8 * index)); };
  // A whole group of 0 leaves every colour of that group as it was, but a non-zero group with a 0
  // byte does set that colour to 0.
  if (windowColours != 0)
    setWindowColours(byte(windowColours, 3), byte(windowColours, 2), byte(windowColours, 1), byte(windowColours, 0));
  if (buttonColours != 0) {
    setButtonColours(byte(buttonColours, 3), byte(buttonColours, 2));
    // The hot-key colour has no setter of its own; it is only set here, from the third byte.
    hotKeyColour_ = colour(byte(buttonColours, 1));
  }
}

bool WindowLayer::cellAddress(int column, int row, int perRow, std::uint32_t& address) const {
  // Segment 0 marks a mode without known video memory, so nothing is ever written in such a mode.
  if (geometry_.segment == 0 || column < 1 || row < 1) return false;
  // Example: column 3, row 2 with 80 per row gives offset 82 and address segment * 16 + 164; a
  // column past perRow is not rejected and simply lands on the next row.
  const long offset = static_cast<long>(row - 1) * perRow + (column - 1);
  // Taking at least 80 per row lets the absolute 80-column writes reach every row even when the
  // mode's table width is smaller.
  const long screenCells = static_cast<long>(geometry_.rows) * std::max(geometry_.charactersPerRow, kAbsoluteRowWidth);
  if (offset >= screenCells) return false;
  // Each cell takes two bytes, character then attribute, so the byte offset is twice the cell
  // offset.
  address = (std::uint32_t{geometry_.segment} << 4) + static_cast<std::uint32_t>(offset * 2);
  return true;
}

void WindowLayer::putCell(int column, int row, int perRow, std::uint8_t character, std::uint8_t attribute) {
  std::uint32_t address = 0;
  if (!cellAddress(column, row, perRow, address)) return;
  machine_.memory().write8(address, character);
  machine_.memory().write8(address + 1, attribute);
}

// Writes through a raw pointer, so it bounds the count once against the screen's end instead of
// checking each cell; a run longer than the row continues on the next row.
void WindowLayer::putRun(int column, int row, int perRow, std::string_view text, std::uint8_t attribute) {
  // Cells left of column 1 are dropped; the run ends where the screen's memory ends.
  std::size_t skip = column < 1 ? static_cast<std::size_t>(1 - column) : 0;
  if (skip >= text.size()) return;
  std::uint32_t address = 0;
  if (!cellAddress(column + static_cast<int>(skip), row, perRow, address)) return;
  // Same bound as in cellAddress, so address is below screenEnd whenever cellAddress succeeded and
  // the subtraction cannot wrap.
  const std::uint32_t screenEnd = (std::uint32_t{geometry_.segment} << 4) +
                                  static_cast<std::uint32_t>(geometry_.rows * std::max(geometry_.charactersPerRow, kAbsoluteRowWidth) * 2);
  const std::size_t count = std::min<std::size_t>(text.size() - skip, (screenEnd - address) / 2);
  std::uint8_t* cells = machine_.memory().data(address);
  for (std::size_t i = 0; i < count; ++i) {
    cells[2 * i] = static_cast<std::uint8_t>(text[skip + i]);
    cells[2 * i + 1] = attribute;
  }
}

void WindowLayer::putAttribute(int column, int row, int perRow, std::uint8_t attribute) {
  std::uint32_t address = 0;
  // Leaves the character byte as it is.
  if (cellAddress(column, row, perRow, address)) machine_.memory().write8(address + 1, attribute);
}

// Order matters: the caller's console window, attribute and cursor are saved first, the shadow is
// shaded, then the rectangle is saved before anything is drawn on it, so closeWindow can put back
// exactly what was there.
void WindowLayer::openWindow(int x1, int y1, int x2OrWidth, int y2OrHeight, std::string_view title, const FrameSet& frame,
                             int titlePlacement, int style, bool shadow) {
  const Corner corner = cornerOfStyle(style, x1, y1, x2OrWidth, y2OrHeight);
  const int perRow = geometry_.charactersPerRow;
  pc::Console* con = console();

  WindowRecord w;
  if (con) {
    w.textWindow = con->textWindow();
    w.textAttribute = con->textAttribute();
  }
  // The BIOS cursor is saved even with no console, and closeWindow always restores it.
  const pc::bios::CursorState cursor = pc::bios::cursor(machine_);
  w.cursorColumn = cursor.column;
  w.cursorRow = cursor.row;
  w.title = std::string(title.substr(0, kMaxTitleLength));
  w.titleColour = titleColour_;
  w.frameColour = frameColour_;
  w.left = x1;
  w.top = y1;
  w.right = corner.x2;
  w.bottom = corner.y2;
  w.shadow = shadow;

  // The shadow: the row below, moved two columns right, and the two columns right of the
  // window, moved one row down. Only the attributes change; they are kept to be given back.
  if (shadow) {
    // Cells outside the screen's memory are skipped, so only attributes actually changed are
    // recorded and later given back.
    auto shade = [&](int column, int row) {
      std::uint32_t address = 0;
      if (!cellAddress(column, row, perRow, address)) return;
      w.shadowCells.push_back(ShadowCell{address, machine_.memory().read8(address + 1)});
      machine_.memory().write8(address + 1, shadowColour_);
    };
    // Example for the window (10,5)-(33,12): row 13, columns 12 to 35, then columns 34 and 35,
    // rows 6 to 12; none of these lie inside the rectangle saved below.
    for (int column = x1 + 2; column <= corner.x2 + 2; ++column) shade(column, corner.y2 + 1);
    for (int column = corner.x2 + 1; column <= corner.x2 + 2; ++column)
      for (int row = y1 + 1; row <= corner.y2; ++row) shade(column, row);
  }

  if (con) con->window(x1, y1, corner.x2, corner.y2);
  // Clamped at 0, so a corner above or left of (x1, y1) saves and later restores nothing.
  const int width = std::max(0, corner.x2 - x1 + 1);
  const int height = std::max(0, corner.y2 - y1 + 1);
  // Cells outside the screen's memory stay 0 here; putCell drops them again when closeWindow
  // restores them.
  w.screen.assign(static_cast<std::size_t>(width) * height * 2, 0);
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column) {
      std::uint32_t address = 0;
      if (!cellAddress(x1 + column, y1 + row, perRow, address)) continue;
      const std::size_t at = (static_cast<std::size_t>(row) * width + column) * 2;
      w.screen[at] = machine_.memory().read8(address);
      w.screen[at + 1] = machine_.memory().read8(address + 1);
    }

  // Drawn only after the save, so the saved copy holds what lay under the window.
  drawFrame(w, frame, titlePlacement);
  drawDecoration(w, style);

  if (con) {
    // The text window becomes the inside, one cell in from the frame on every side.
    con->window(x1 + 1, y1 + 1, corner.x2 - 1, corner.y2 - 1);
    con->setTextAttribute(textColour_);
  }
  // Pushed last; closeWindow always works on the back record.
  stack_.push_back(std::move(w));
}

void WindowLayer::drawFrame(const WindowRecord& w, const FrameSet& frame, int titlePlacement) {
  const int perRow = geometry_.charactersPerRow;
  const int width = w.right - w.left + 1;
  const int height = w.bottom - w.top + 1;
  if (width < 1 || height < 1) return;
  auto put = [&](int column, int row, std::uint8_t character, std::uint8_t attribute) {
    putCell(w.left + column - 1, w.top + row - 1, perRow, character, attribute);
  };
  // Edges run from 2 to width-1 and the corners are drawn afterwards, so a corner always wins over
  // an edge.
  for (int column = 2; column < width; ++column) {
    put(column, 1, frame[kTop], w.frameColour);
    put(column, height, frame[kBottom], w.frameColour);
  }
  for (int row = 2; row < height; ++row) {
    put(1, row, frame[kLeft], w.frameColour);
    put(width, row, frame[kRight], w.frameColour);
  }
  put(1, 1, frame[kTopLeft], w.frameColour);
  put(width, 1, frame[kTopRight], w.frameColour);
  put(1, height, frame[kBottomLeft], w.frameColour);
  put(width, height, frame[kBottomRight], w.frameColour);

  if (w.title.empty()) return;
  const int length = static_cast<int>(w.title.size());
  // Any placement outside 1-6 is treated as 2: centred on the top row.
  if (titlePlacement < 1 || titlePlacement > 6) titlePlacement = 2;
  const int row = titlePlacement <= 3 ? 1 : height;
  int column = 0;
  // Example: width 40, title 10 long: placement 1 or 4 starts at column 5, 2 or 5 at column 16, 3
  // or 6 at column 26.
  switch ((titlePlacement - 1) % 3) {
    case 0: column = width / 9 + 1; break;
    case 1: column = (width - length) / 2 + 1; break;
    default: column = width - length - width / 9; break;
  }
  // A title wider than the frame starts after the corner; nothing is drawn outside the frame.
  if (length > width - 2) column = 2;
  // Example: width 12 and a 15-character title start at column 2 and show 10 characters, columns 2
  // to 11, keeping both corners.
  const int shown = std::min(length, std::max(0, width - 2));
  for (int i = 0; i < shown; ++i) {
    const int at = column + i;
    if (at >= 1 && at <= width) put(at, row, static_cast<std::uint8_t>(w.title[i]), w.titleColour);
  }
}

void WindowLayer::drawDecoration(const WindowRecord& w, int style) {
  const int kind = decorationOfStyle(style);
  // Nothing is drawn without a mouse driver, even for a decorated style.
  if (kind == 0 || !pc::mouse::driverPresent(machine_)) return;
  const int perRow = geometry_.charactersPerRow;
  const int width = w.right - w.left + 1;
  const int height = w.bottom - w.top + 1;
  auto put = [&](int column, int row, std::uint8_t character) {
    putCell(w.left + column - 1, w.top + row - 1, perRow, character, w.frameColour);
  };
  // Kind 1 adds the horizontal bar on the bottom row, columns 2 to width-1; both kinds then draw
  // the vertical bar in the right column, rows 2 to height-1, and the close box over columns 2-4
  // of the top row, over the frame and any title there.
  if (kind == 1) {
    put(2, height, 0x11);
    for (int column = 3; column <= width - 2; ++column) put(column, height, 0xB1);
    put(width - 1, height, 0x10);
  }
  put(width, 2, 0x1E);
  for (int row = 3; row <= height - 2; ++row) put(width, row, 0xB1);
  put(width, height - 1, 0x1F);
  put(2, 1, '[');
  put(3, 1, 0xFE);
  put(4, 1, ']');
}

void WindowLayer::closeWindow() {
  if (stack_.empty()) return;
  WindowRecord& w = stack_.back();
  // Shadows are given back before the rectangle; because windows close in reverse order, each
  // saved attribute is what lay there when that window opened.
  if (w.shadow)
    for (const ShadowCell& cell : w.shadowCells) machine_.memory().write8(cell.address + 1, cell.attribute);

  const int perRow = geometry_.charactersPerRow;
  const int width = std::max(0, w.right - w.left + 1);
  const int height = std::max(0, w.bottom - w.top + 1);
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column) {
      const std::size_t at = (static_cast<std::size_t>(row) * width + column) * 2;
      // The saved index is rectangle-relative, matching how openWindow stored it from (x1 +
      // column, y1 + row).
      putCell(w.left + column, w.top + row, perRow, w.screen[at], w.screen[at + 1]);
    }

  if (pc::Console* con = console()) {
    con->window(w.textWindow.left, w.textWindow.top, w.textWindow.right, w.textWindow.bottom);
    con->setTextAttribute(w.textAttribute);
  }
  // The BIOS takes byte positions, so the saved 0-based values are narrowed here.
  pc::bios::setCursorPosition(machine_, static_cast<std::uint8_t>(w.cursorColumn), static_cast<std::uint8_t>(w.cursorRow));
  stack_.pop_back();
}

void WindowLayer::openClearedWindow(int x1, int y1, int x2OrWidth, int y2OrHeight, std::string_view title,
                                    const FrameSet& frame, int titlePlacement, int style, bool shadow,
                                    std::uint8_t titleColour, std::uint8_t frameColour, std::uint8_t textColour,
                                    std::uint8_t shadowColour) {
  // Colours are set before opening so the frame, title and inner text attribute already use them.
  setWindowColours(titleColour, frameColour, textColour, shadowColour);
  openWindow(x1, y1, x2OrWidth, y2OrHeight, title, frame, titlePlacement, style, shadow);
  // Runs after openWindow, so it acts on the new inner text window.
  if (pc::Console* con = console()) con->clearScreen();
}

void WindowLayer::writeAt(int column, int row, std::string_view text, std::uint8_t attribute) {
  attribute = colour(attribute);
  // Example on a monochrome screen: 0x1F (bit 3 set) becomes 0x10, 0x17 becomes 0x1F.
  if (geometry_.monochrome()) attribute = (attribute & 0x08) ? attribute & 0xF0 : attribute | 0x0F;
  putRun(column, row, kAbsoluteRowWidth, text, attribute);
}

void WindowLayer::writeAtWithTextAttribute(int column, int row, std::string_view text) {
  const pc::Console* con = console();
  // The attribute is not passed through colour(), unlike the other writes.
  putRun(column, row, kAbsoluteRowWidth, text, con ? con->textAttribute() : textColour_);
}

void WindowLayer::writeInWindow(int column, int row, std::string_view text, std::uint8_t attribute) {
  const pc::Console* con = console();
  const pc::Console::Window window = con ? con->textWindow() : pc::Console::Window{};
  // Example: a text window with left 11 and column 5 puts the text at screen column 15; a right
  // edge of 30 leaves room for 16 characters. Only the right edge limits the text.
  const int x = window.left + column - 1;
  const int y = window.top + row - 1;
  const int room = std::max(0, window.right - x + 1);
  text = text.substr(0, std::min<std::size_t>(text.size(), static_cast<std::size_t>(room)));
  putRun(x, y, geometry_.charactersPerRow, text, colour(attribute));
}

void WindowLayer::fillInWindow(int column, int row, int count, std::uint8_t character, std::uint8_t attribute) {
  const pc::Console* con = console();
  const pc::Console::Window window = con ? con->textWindow() : pc::Console::Window{};
  attribute = colour(attribute);
  // Not clipped to the text window; only cells outside the screen's memory are dropped. A count of
  // 0 or less draws nothing.
  for (int i = 0; i < count; ++i)
    putCell(window.left + column - 1 + i, window.top + row - 1, geometry_.charactersPerRow, character, attribute);
}

void WindowLayer::setAttributes(int column, int row, std::uint8_t background, std::uint8_t foreground, int count,
                                bool relative) {
  if (!geometry_.vga) {
    background &= 0x07;
    foreground = colour(foreground);
  }
  // Example: background 3, foreground 14 give 0x3E.
  const auto attribute = static_cast<std::uint8_t>(foreground + background * 16);
  if (relative) {
    const pc::Console* con = console();
    const pc::Console::Window window = con ? con->textWindow() : pc::Console::Window{};
    // Relative positions count from the text window's top-left, so column 1 becomes the window's
    // left column.
    column += window.left - 1;
    row += window.top - 1;
  }
  // Example: column 75 with count 10 touches 6 cells, columns 75 to 80.
  count = std::min(count, kAbsoluteRowWidth - column + 1);
  for (int i = 0; i < count; ++i) putAttribute(column + i, row, geometry_.charactersPerRow, attribute);
}

void WindowLayer::pushButton(int column, int row, std::string_view label) {
  std::string shown = " ";
  int hotKey = -1;
  for (std::size_t i = 0; i < label.size(); ++i) {
    // Example: "~Ok" gives " Ok " with hotKey 1, the O; a second "~", or one ending the label, is
    // shown as text.
    if (label[i] == kHotKeyMark && hotKey < 0 && i + 1 < label.size()) {
      hotKey = static_cast<int>(shown.size());
      continue;
    }
    shown += label[i];
  }
  shown += ' ';

  pc::Console* con = console();
  const pc::Console::Window window = con ? con->textWindow() : pc::Console::Window{};
  const std::uint8_t textAttribute = con ? con->textAttribute() : textColour_;
  const int x = window.left + column - 1;
  const int y = window.top + row - 1;
  const int perRow = geometry_.charactersPerRow;
  const int length = static_cast<int>(shown.size());
  for (int i = 0; i < length; ++i) putCell(x + i, y, perRow, static_cast<std::uint8_t>(shown[i]), buttonColour_);
  if (hotKey >= 0) putAttribute(x + hotKey, y, perRow, hotKeyColour_);

  // The shadow keeps the text window's background and takes its foreground from the button shadow
  // colour: text 0x1F with button shadow 0x70 gives 0x10.
  const auto shadow = static_cast<std::uint8_t>((textAttribute & 0xF0) | (buttonShadowColour_ & 0x0F));
  // Example: a button at x 10 of length 4 gets shadow cells in columns 11 to 14 of the next row,
  // plus column 14 of its own row.
  for (int i = 0; i < length; ++i) putCell(x + 1 + i, y + 1, perRow, kUpperHalfBlock, shadow);
  putCell(x + length, y, perRow, kLowerHalfBlock, shadow);
}

}  // namespace console
