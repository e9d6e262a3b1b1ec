// Text-mode video: the adapter (MDA, CGA, EGA or VGA), modes 2, 3 and 7 with their memory at
// B800:0 or B000:0, the mode-control and status ports, and the host's view of the screen.
// Firmware and the console unit change the screen through this class; anything else that
// changes the shown page is a program drawing directly, which the host is told about once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/event_queue.h"
#include "pc/machine.h"
#include "pc/port_bus.h"

namespace pc {

struct ScreenCell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;
  friend bool operator==(ScreenCell, ScreenCell) = default;
};

// A rectangle of cells, 0-based and inclusive.
struct CellRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

class TextVideo final : public Component, public PortDevice {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  static constexpr std::uint8_t kBlank = 0x07;
  // How often the shown page is compared with what firmware and console wrote: a program that
  // writes to the screen directly is noticed within a twentieth of a second.
  static constexpr Ticks kWatchInterval = milliseconds(50);

  // Starts in mode 3 (mode 7 on an MDA) with a cleared screen.
  explicit TextVideo(Machine& machine);
  TextVideo(const TextVideo&) = delete;
  TextVideo& operator=(const TextVideo&) = delete;

  VideoAdapter adapter() const { return adapter_; }

  // --- Mode and geometry, kept in the BIOS data area like the BIOS does.
  // Sets a text mode the adapter can show (2 and 3 on colour adapters, 7 on MDA, EGA and VGA)
  // or a graphics mode it has (kept for the BIOS, not drawn); false (nothing changes) for any other.
  bool setMode(std::uint8_t mode, bool clear = true);
  std::uint8_t mode() const;
  static bool isGraphicsMode(VideoAdapter adapter, std::uint8_t mode);
  // Loads the ROM font of that height (8, 14, or 16 on a VGA) in a text mode: the screen then
  // has as many rows as fit (43 or 50 with the 8x8 font). The host keeps showing 25 of them.
  bool loadRomFont(int characterHeight);
  int columns() const { return kColumns; }
  int rows() const;
  std::uint8_t activePage() const;
  bool setActivePage(std::uint8_t page);
  int pageCount() const;
  std::uint32_t pageAddress(std::uint8_t page) const;

  // --- Cursor, per page (0-based column and row).
  int cursorColumn(std::uint8_t page) const;
  int cursorRow(std::uint8_t page) const;
  void setCursor(std::uint8_t page, int column, int row);
  std::uint16_t cursorShape() const;
  void setCursorShape(std::uint16_t shape);
  bool cursorVisible() const;

  // --- Cells. Positions outside the screen are ignored (writes) or read as a blank.
  ScreenCell cell(int column, int row, std::uint8_t page) const;
  void putCell(int column, int row, ScreenCell value, std::uint8_t page);
  // Writes consecutive cells along a row (stopping at its end).
  void putCells(int column, int row, const ScreenCell* cells, int count, std::uint8_t page);
  // Scrolls the rectangle up (negative `lines`: down); 0 or at least its height clears it.
  void scroll(CellRect rect, int lines, std::uint8_t attribute, std::uint8_t page);
  // The teletype: writes at the page's cursor and moves it; CR, LF, BS and BEL act.
  void teletype(std::uint8_t character, std::uint8_t page);

  // --- The host's view of the shown page (characters in code page 437).
  ScreenCell shownCell(int column, int row) const { return cell(column, row, activePage()); }
  std::string rowText(int row) const;
  std::vector<std::uint8_t> rowAttributes(int row) const;
  // Every row, each `columns()` characters long.
  std::vector<std::string> screenLines() const;
  // The rows joined by '\n' with trailing blanks cut: handy in tests.
  std::string screenText() const;

  // True once a program has written the shown page directly; HostTextOutput::screenTakenOver()
  // was called then.
  bool screenTakenOver() const { return takenOver_; }
  // The mode-control register's video-enable bit (programs blank the CGA while copying).
  bool displayEnabled() const { return (modeControl_ & 0x08) != 0; }
  // Compares the shown page with what firmware and console wrote (also done periodically).
  void checkForDirectWrites();
  // Forgets a take-over (for example when the program that drew has ended).
  void releaseScreen();

  std::uint8_t readPort(std::uint16_t port) override;
  void writePort(std::uint16_t port, std::uint8_t value) override;

 private:
  bool colourMode() const { return mode() != 7; }
  std::uint32_t cellAddress(int column, int row, std::uint8_t page) const;
  void poke(std::uint32_t address, ScreenCell value);
  void syncShadow();
  void setGraphicsMode(std::uint8_t mode);
  // A taken-over screen that again holds just what firmware and console wrote (a pop-up has
  // restored what was under it) is given back to the text stream.
  void checkForGiveBack();
  void watch();

  Machine& machine_;
  VideoAdapter adapter_;
  std::uint8_t modeControl_ = 0;
  std::uint8_t colourSelect_ = 0;
  std::uint8_t statusToggle_ = 0;
  // What firmware and console last left on the shown page.
  std::vector<std::uint8_t> shadow_;
  std::uint32_t shadowAddress_ = 0;
  bool takenOver_ = false;
  Event watch_;
  PortClaim claim_;
};

}  // namespace pc
