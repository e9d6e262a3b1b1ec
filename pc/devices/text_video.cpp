// Text video memory, modes and the watch for direct writes to the shown page.
#include "pc/devices/text_video.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "pc/host_text.h"

namespace pc {

namespace {
constexpr std::uint32_t kColourMemory = 0xB8000;
constexpr std::uint32_t kMonoMemory = 0xB0000;
// kShownBytes is 80 * 25 * 2 = 4000, so one shown screen fits in one 0x1000-byte page.
constexpr std::uint32_t kPageBytes = 0x1000;
constexpr std::uint32_t kShownBytes = TextVideo::kColumns * TextVideo::kRows * 2;
// Three ports are claimed from these bases. The status port is base + 2 (0x3DA or 0x3BA), which
// readPort tells apart by its low nibble 0xA.
constexpr std::uint16_t kColourPorts = 0x3D8;  // mode control, colour select, status
constexpr std::uint16_t kMonoPorts = 0x3B8;    // mode control, -, status
// Status register: bit 0 display enable off (retrace), bit 3 vertical retrace.
constexpr std::uint8_t kRetraceBits = 0x09;
// BIOS data area bytes beyond those in address_space.h.
constexpr std::uint32_t kPageSize = 0x44C;
constexpr std::uint32_t kPageOffset = 0x44E;
constexpr std::uint32_t kModeControl = 0x465;
constexpr std::uint32_t kPalette = 0x466;
constexpr std::uint32_t kEgaMiscInfo = 0x487;
constexpr std::uint32_t kEgaSwitches = 0x488;
constexpr std::uint32_t kVgaFlags = 0x489;
// Bit 13 of the cursor shape word hides the cursor; cursorVisible tests only that bit.
constexpr std::uint16_t kHiddenCursor = 0x2000;

// MDA and EGA both fall to the default of 14 lines.
int characterHeight(VideoAdapter adapter) {
  switch (adapter) {
    case VideoAdapter::vga: return 16;
    case VideoAdapter::cga: return 8;
    default: return 14;
  }
}
}  // namespace

// syncShadow runs before setMode because setMode first calls checkForDirectWrites. Without it, the
// zeroed shadow at address 0 would be compared with real memory and could wrongly mark the screen
// as taken over.
TextVideo::TextVideo(Machine& machine)
    : machine_(machine), adapter_(machine.settings().video), shadow_(kShownBytes, 0), watch_(machine.events(), [this] { watch(); }) {
  claim_ = machine.ports().claim(adapter_ == VideoAdapter::mda ? kMonoPorts : kColourPorts, 3, *this);
  syncShadow();
  setMode(adapter_ == VideoAdapter::mda ? 7 : 3);
  watch_.scheduleAt(machine.now() + kWatchInterval);
}

// An adapter value outside the four cases reaches the final return false.
bool TextVideo::isGraphicsMode(VideoAdapter adapter, std::uint8_t mode) {
  switch (adapter) {
    case VideoAdapter::mda: return false;
    case VideoAdapter::cga: return mode >= 4 && mode <= 6;
    case VideoAdapter::ega: return (mode >= 4 && mode <= 6) || (mode >= 0x0D && mode <= 0x10);
    case VideoAdapter::vga: return (mode >= 4 && mode <= 6) || (mode >= 0x0D && mode <= 0x13);
  }
  return false;
}

bool TextVideo::setMode(std::uint8_t mode, bool clear) {
  // Modes 2 and 3 are shown on any adapter but MDA, and mode 7 on any but CGA. For example, mode 3
  // on an MDA is neither shown nor a graphics mode, so setMode returns false and writes nothing.
  bool shown = (mode == 2 || mode == 3) ? adapter_ != VideoAdapter::mda : mode == 7 ? adapter_ != VideoAdapter::cga : false;
  if (!shown) {
    if (!isGraphicsMode(adapter_, mode)) return false;
    setGraphicsMode(mode);
    return true;
  }
  // Direct writes are checked before anything changes, because the syncShadow at the end would
  // otherwise hide them.
  checkForDirectWrites();
  AddressSpace& memory = machine_.memory();
  bool mono = mode == 7;
  memory.write8(bda::kVideoMode, mode);
  memory.write16(bda::kScreenColumns, kColumns);
  memory.write16(kPageSize, kPageBytes);
  memory.write16(kPageOffset, 0);
  for (std::uint32_t page = 0; page < 8; ++page) memory.write16(bda::kCursorPositions + 2 * page, 0);
  memory.write16(bda::kCursorShape, mono ? 0x0B0C : 0x0607);
  memory.write8(bda::kActivePage, 0);
  memory.write16(bda::kCrtPort, mono ? 0x3B4 : 0x3D4);
  // Both values have bit 0x08 set, so displayEnabled is true after any text mode set.
  modeControl_ = mode == 2 ? 0x2D : 0x29;
  memory.write8(kModeControl, modeControl_);
  memory.write8(kPalette, 0x30);
  memory.write8(bda::kScreenRowsMinusOne, kRows - 1);
  memory.write16(bda::kCharacterHeight, static_cast<std::uint16_t>(characterHeight(adapter_)));
  if (adapter_ == VideoAdapter::ega || adapter_ == VideoAdapter::vga) {
    memory.write8(kEgaMiscInfo, 0x60);
    memory.write8(kEgaSwitches, 0x09);
    if (adapter_ == VideoAdapter::vga) memory.write8(kVgaFlags, 0x11);
  }
  if (clear) {
    std::uint32_t base = mono ? kMonoMemory : kColourMemory;
    // pageCount() already sees the new mode here. For example, mode 7 on a VGA clears one page
    // while mode 3 clears eight. 0x0720 is a space with attribute 0x07.
    for (int page = 0; page < pageCount(); ++page)
      for (std::uint32_t offset = 0; offset < kShownBytes; offset += 2) memory.write16(base + page * kPageBytes + offset, 0x0720);
  }
  // Taking the freshly written page as the shadow means the mode set's own writes never count as a
  // program drawing.
  syncShadow();
  return true;
}

// A graphics mode is kept in the BIOS data area for programs that ask; its pixels are not
// drawn on the host (the text page stays as it was).
void TextVideo::setGraphicsMode(std::uint8_t mode) {
  // No shadow sync follows, because text memory is left untouched. Mode 0x13 is narrow with the
  // default height of 8.
  checkForDirectWrites();
  AddressSpace& memory = machine_.memory();
  bool narrow = mode == 4 || mode == 5 || mode == 0x0D || mode == 0x13;
  int height = mode == 0x0F || mode == 0x10 ? 14 : mode == 0x11 || mode == 0x12 ? 16 : 8;
  memory.write8(bda::kVideoMode, mode);
  memory.write16(bda::kScreenColumns, narrow ? 40 : 80);
  for (std::uint32_t page = 0; page < 8; ++page) memory.write16(bda::kCursorPositions + 2 * page, 0);
  memory.write8(bda::kActivePage, 0);
  memory.write8(bda::kScreenRowsMinusOne, kRows - 1);
  memory.write16(bda::kCharacterHeight, static_cast<std::uint16_t>(height));
}

// The row count is scan lines divided by font height, stored minus one. For example, VGA with 8
// gives 400 / 8 - 1 = 49, EGA with 8 gives 42, and EGA with 14 gives 24. rows() still reports
// kRows.
bool TextVideo::loadRomFont(int characterHeight) {
  if (adapter_ != VideoAdapter::ega && adapter_ != VideoAdapter::vga) return false;
  if (isGraphicsMode(adapter_, mode())) return false;
  int scanLines = adapter_ == VideoAdapter::vga ? 400 : 350;
  if (characterHeight != 8 && characterHeight != 14 && !(characterHeight == 16 && adapter_ == VideoAdapter::vga)) return false;
  AddressSpace& memory = machine_.memory();
  memory.write8(bda::kScreenRowsMinusOne, static_cast<std::uint8_t>(scanLines / characterHeight - 1));
  memory.write16(bda::kCharacterHeight, static_cast<std::uint16_t>(characterHeight));
  return true;
}

std::uint8_t TextVideo::mode() const { return machine_.memory().read8(bda::kVideoMode); }

int TextVideo::rows() const { return kRows; }

// An out-of-range stored page reads as 0. For example, page 5 is left in the BIOS area after mode
// 7 on a VGA, where pageCount is 1.
std::uint8_t TextVideo::activePage() const {
  std::uint8_t page = machine_.memory().read8(bda::kActivePage);
  return page < pageCount() ? page : 0;
}

// On EGA and VGA the count follows the current mode: mode 7 has one page and every other mode has
// eight.
int TextVideo::pageCount() const {
  switch (adapter_) {
    case VideoAdapter::mda: return 1;
    case VideoAdapter::cga: return 4;
    default: return colourMode() ? 8 : 1;
  }
}

// Pending direct writes are judged against the old page before the shadow moves to the new one.
// The page offset stored is page * 0x1000.
bool TextVideo::setActivePage(std::uint8_t page) {
  if (page >= pageCount()) return false;
  checkForDirectWrites();
  machine_.memory().write8(bda::kActivePage, page);
  machine_.memory().write16(kPageOffset, static_cast<std::uint16_t>(page * kPageBytes));
  syncShadow();
  return true;
}

// Any mode other than 7, graphics modes included, maps to B800. A page beyond pageCount maps to
// page 0.
std::uint32_t TextVideo::pageAddress(std::uint8_t page) const {
  if (page >= pageCount()) page = 0;
  return (colourMode() ? kColourMemory : kMonoMemory) + page * kPageBytes;
}

// `page & 7` keeps the index within the eight two-byte cursor slots, column first and row second.
int TextVideo::cursorColumn(std::uint8_t page) const { return machine_.memory().read8(bda::kCursorPositions + 2 * (page & 7)); }

int TextVideo::cursorRow(std::uint8_t page) const { return machine_.memory().read8(bda::kCursorPositions + 2 * (page & 7) + 1); }

void TextVideo::setCursor(std::uint8_t page, int column, int row) {
  std::uint32_t at = bda::kCursorPositions + 2 * (page & 7);
  machine_.memory().write8(at, static_cast<std::uint8_t>(column));
  machine_.memory().write8(at + 1, static_cast<std::uint8_t>(row));
}

std::uint16_t TextVideo::cursorShape() const { return machine_.memory().read16(bda::kCursorShape); }

void TextVideo::setCursorShape(std::uint16_t shape) { machine_.memory().write16(bda::kCursorShape, shape); }

bool TextVideo::cursorVisible() const { return !(cursorShape() & kHiddenCursor); }

// There is no bounds check here; callers check. For example, column 10, row 2, page 1 in colour
// gives 0xB8000 + 0x1000 + 170 * 2 = 0xB9154.
std::uint32_t TextVideo::cellAddress(int column, int row, std::uint8_t page) const {
  return pageAddress(page) + static_cast<std::uint32_t>((row * kColumns + column) * 2);
}

ScreenCell TextVideo::cell(int column, int row, std::uint8_t page) const {
  // Off-screen reads return the default cell, a space with attribute 0x07.
  if (column < 0 || column >= kColumns || row < 0 || row >= kRows) return ScreenCell{};
  std::uint32_t at = cellAddress(column, row, page);
  return ScreenCell{machine_.memory().read8(at), machine_.memory().read8(at + 1)};
}

// Writes inside the shown page are mirrored into the shadow, so firmware and console writes never
// look like direct writes. Writes to other pages are not mirrored.
void TextVideo::poke(std::uint32_t address, ScreenCell value) {
  machine_.memory().write8(address, value.character);
  machine_.memory().write8(address + 1, value.attribute);
  if (address >= shadowAddress_ && address < shadowAddress_ + kShownBytes) {
    shadow_[address - shadowAddress_] = value.character;
    shadow_[address - shadowAddress_ + 1] = value.attribute;
  }
}

void TextVideo::putCell(int column, int row, ScreenCell value, std::uint8_t page) { putCells(column, row, &value, 1, page); }

// The check runs before poking, since poke updates the shadow. A negative column skips leading
// cells: column -2 with count 5 writes columns 0 to 2 from cells[2] to cells[4].
void TextVideo::putCells(int column, int row, const ScreenCell* cells, int count, std::uint8_t page) {
  if (row < 0 || row >= kRows) return;
  checkForDirectWrites();
  for (int i = 0; i < count; ++i) {
    int x = column + i;
    if (x >= kColumns) break;
    if (x >= 0) poke(cellAddress(x, row, page), cells[i]);
  }
}

// The rectangle is clipped to the screen first; one that is empty after clipping is left alone.
void TextVideo::scroll(CellRect rect, int lines, std::uint8_t attribute, std::uint8_t page) {
  rect.left = std::max(rect.left, 0);
  rect.top = std::max(rect.top, 0);
  rect.right = std::min(rect.right, kColumns - 1);
  rect.bottom = std::min(rect.bottom, kRows - 1);
  if (rect.left > rect.right || rect.top > rect.bottom) return;
  checkForDirectWrites();
  int height = rect.bottom - rect.top + 1;
  int shift = std::abs(lines);
  // 0 lines, or a shift at least the height, blanks every row. For example, a 5-row rectangle
  // scrolled by 7 is cleared.
  if (lines == 0 || shift >= height) shift = height;
  bool up = lines >= 0;
  // Rows in the order that never overwrites a row before it has been moved.
  for (int i = 0; i < height; ++i) {
    int row = up ? rect.top + i : rect.bottom - i;
    int from = up ? row + shift : row - shift;
    // In a 25-row scroll up by 1, rows 0 to 23 take the row below them and only row 24 is blanked.
    bool moved = i < height - shift;
    for (int x = rect.left; x <= rect.right; ++x)
      poke(cellAddress(x, row, page), moved ? cell(x, from, page) : ScreenCell{' ', attribute});
  }
}

// BEL leaves the cursor where it is. BS moves left without erasing, LF keeps the column, and a
// printed character keeps the attribute already in its cell.
void TextVideo::teletype(std::uint8_t character, std::uint8_t page) {
  int column = cursorColumn(page);
  int row = cursorRow(page);
  switch (character) {
    case '\a': return;
    case '\b':
      if (column > 0) --column;
      break;
    case '\n': ++row; break;
    case '\r': column = 0; break;
    default: {
      ScreenCell existing = cell(column, row, page);
      putCell(column, row, ScreenCell{character, existing.attribute}, page);
      if (++column >= kColumns) {
        column = 0;
        ++row;
      }
      break;
    }
  }
  // The new bottom line takes the attribute of the cursor's cell, read before the scroll runs.
  if (row >= kRows) {
    row = kRows - 1;
    scroll(CellRect{0, 0, kColumns - 1, kRows - 1}, 1, cell(column, row, page).attribute, page);
  }
  setCursor(page, column, row);
}

std::string TextVideo::rowText(int row) const {
  std::string text(kColumns, ' ');
  // Bytes are copied as they are, so code page 437 characters pass through unchanged into the
  // string.
  for (int x = 0; x < kColumns; ++x) text[x] = static_cast<char>(shownCell(x, row).character);
  return text;
}

std::vector<std::uint8_t> TextVideo::rowAttributes(int row) const {
  std::vector<std::uint8_t> attributes(kColumns);
  for (int x = 0; x < kColumns; ++x) attributes[x] = shownCell(x, row).attribute;
  return attributes;
}

std::vector<std::string> TextVideo::screenLines() const {
  std::vector<std::string> lines;
  for (int row = 0; row < kRows; ++row) lines.push_back(rowText(row));
  return lines;
}

std::string TextVideo::screenText() const {
  std::string text;
  for (int row = 0; row < kRows; ++row) {
    std::string line = rowText(row);
    // For an all-blank row find_last_not_of returns npos, and npos + 1 is 0, so the whole row is
    // erased.
    line.erase(line.find_last_not_of(' ') + 1);
    text += line;
    text += '\n';
  }
  // Trailing newlines are dropped, so a blank screen gives an empty string.
  text.erase(text.find_last_not_of('\n') + 1);
  return text;
}

void TextVideo::syncShadow() {
  shadowAddress_ = pageAddress(activePage());
  // Copies the 4000 bytes of the shown page straight from memory's backing store.
  std::memcpy(shadow_.data(), machine_.memory().data(shadowAddress_), kShownBytes);
}

void TextVideo::checkForDirectWrites() {
  // Once taken over, comparison stops until a give-back, so the host hears screenTakenOver only
  // once per take-over.
  if (takenOver_) return;
  if (std::memcmp(shadow_.data(), machine_.memory().data(shadowAddress_), kShownBytes) == 0) return;
  takenOver_ = true;
  if (auto* host = machine_.find<HostTextOutput>()) host->screenTakenOver();
}

void TextVideo::checkForGiveBack() {
  if (!takenOver_) return;
  if (std::memcmp(shadow_.data(), machine_.memory().data(shadowAddress_), kShownBytes) != 0) return;
  takenOver_ = false;
  if (auto* host = machine_.find<HostTextOutput>()) host->screenGivenBack();
}

void TextVideo::releaseScreen() {
  takenOver_ = false;
  syncShadow();
  watch_.scheduleAt(machine_.now() + kWatchInterval);
}

// Re-arms itself every kWatchInterval. While taken over it only looks for the page to match the
// shadow again.
void TextVideo::watch() {
  if (takenOver_) checkForGiveBack();
  else checkForDirectWrites();
  watch_.scheduleAt(machine_.now() + kWatchInterval);
}

std::uint8_t TextVideo::readPort(std::uint16_t port) {
  // Successive status reads alternate 0x09, 0x00, 0x09 and so on, starting at 0x09. The other two
  // claimed ports read 0xFF.
  if ((port & 0xF) == 0xA) {
    // Programs that wait for the retrace see it come and go.
    statusToggle_ ^= kRetraceBits;
    return statusToggle_;
  }
  return 0xFF;  // the mode-control and colour-select registers cannot be read
}

// Writes to the status port are ignored.
void TextVideo::writePort(std::uint16_t port, std::uint8_t value) {
  // Display on/off and blink bits are accepted; the text screen shows regardless.
  if ((port & 0xF) == 0x8) modeControl_ = value;
  else if ((port & 0xF) == 0x9) colourSelect_ = value;
}

}  // namespace pc
