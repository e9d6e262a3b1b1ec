// int 10h: mode, cursor, page, scrolling, characters, teletype and the adapter queries.
#include "pc/bios/bios_video.h"

#include <algorithm>
#include <cstdlib>

#include "pc/call_costs.h"

namespace pc {

namespace {
constexpr std::uint8_t kVideoVector = 0x10;
constexpr std::uint8_t kDontClearBit = 0x80;
// Display combination codes (AX=1A00h).
constexpr std::uint8_t kVgaMono = 0x07;
constexpr std::uint8_t kVgaColour = 0x08;
// Where the 8x16 and 8x14 fonts would lie in the video BIOS (int 10h AX=1130h).
constexpr FarPtr kFontTable{0xC000, 0x5000};

// The cells a call writes or moves, which its time grows with.
Ticks cellsTouched(const Registers& regs) {
  switch (regs.ah()) {
    case 0x00: return TextVideo::kColumns * TextVideo::kRows;
    case 0x06:
    case 0x07: return Ticks{(std::abs(regs.dl() - regs.cl()) + 1) * (std::abs(regs.dh() - regs.ch()) + 1)};
    case 0x09:
    case 0x0A: return std::min<Ticks>(regs.cx, TextVideo::kColumns * TextVideo::kRows);
    default: return 0;
  }
}

bool egaOrBetter(VideoAdapter adapter) { return adapter == VideoAdapter::ega || adapter == VideoAdapter::vga; }
}  // namespace

BiosVideo::BiosVideo(Machine& machine, TextVideo& video)
    : machine_(machine), video_(video), int10_(machine, kVideoVector, [this](Registers& regs) { onService(regs); }) {}

void BiosVideo::onService(Registers& regs) {
  machine_.advanceBy(cost::kVideoCall + cost::kVideoPerCell * cellsTouched(regs));
  std::uint8_t page = regs.bh();
  switch (regs.ah()) {
    case 0x00:
      video_.setMode(regs.al() & ~kDontClearBit, !(regs.al() & kDontClearBit));
      return;
    case 0x01:
      video_.setCursorShape(regs.cx);
      return;
    case 0x02:
      video_.setCursor(page, regs.dl(), regs.dh());
      return;
    case 0x03:
      regs.setDl(static_cast<std::uint8_t>(video_.cursorColumn(page)));
      regs.setDh(static_cast<std::uint8_t>(video_.cursorRow(page)));
      regs.cx = video_.cursorShape();
      return;
    case 0x05:
      video_.setActivePage(regs.al());
      return;
    case 0x06:
    case 0x07: {
      int lines = regs.al();
      video_.scroll(CellRect{regs.cl(), regs.ch(), regs.dl(), regs.dh()}, regs.ah() == 0x06 ? lines : -lines, regs.bh(),
                    video_.activePage());
      return;
    }
    case 0x08: {
      ScreenCell c = video_.cell(video_.cursorColumn(page), video_.cursorRow(page), page);
      regs.setAl(c.character);
      regs.setAh(c.attribute);
      return;
    }
    case 0x09:
    case 0x0A:
      writeCharacters(regs, regs.ah() == 0x09);
      return;
    case 0x0E:
      video_.teletype(regs.al(), video_.activePage());
      return;
    case 0x0F:
      regs.setAl(video_.mode());
      regs.setAh(static_cast<std::uint8_t>(video_.columns()));
      regs.setBh(video_.activePage());
      return;
    case 0x11:
      switch (regs.al()) {
        case 0x30: fontInformation(regs); return;
        case 0x11: case 0x01: video_.loadRomFont(14); return;
        case 0x12: case 0x02: video_.loadRomFont(8); return;
        case 0x14: case 0x04: video_.loadRomFont(16); return;
        default: return;
      }
    case 0x12:
      if (regs.bl() == 0x10) egaInformation(regs);
      return;
    case 0x1A:
      if (regs.al() == 0x00) displayCombination(regs);
      return;
    default:
      return;  // graphics, palettes and the rest: not on this machine
  }
}

void BiosVideo::writeCharacters(Registers& regs, bool withAttribute) {
  // From the cursor on, continuing on the next rows, cut at the end of the page; the cursor stays.
  std::uint8_t page = regs.bh();
  int column = video_.cursorColumn(page);
  int row = video_.cursorRow(page);
  for (int i = 0; i < regs.cx && row < video_.rows(); ++i) {
    std::uint8_t attribute = withAttribute ? regs.bl() : video_.cell(column, row, page).attribute;
    video_.putCell(column, row, ScreenCell{regs.al(), attribute}, page);
    if (++column >= video_.columns()) {
      column = 0;
      ++row;
    }
  }
}

void BiosVideo::fontInformation(Registers& regs) {
  if (!egaOrBetter(video_.adapter())) return;  // CGA and MDA BIOS do not know the call
  const AddressSpace& memory = machine_.memory();
  regs.cx = memory.read16(bda::kCharacterHeight);
  regs.setDl(memory.read8(bda::kScreenRowsMinusOne));
  regs.es = kFontTable.segment;
  regs.bp = kFontTable.offset;
}

void BiosVideo::egaInformation(Registers& regs) {
  if (!egaOrBetter(video_.adapter())) return;  // BL stays 10h: no EGA
  regs.setBh(video_.mode() == 7 ? 1 : 0);
  regs.setBl(3);  // 256 KB
  regs.cx = 0x0009;  // feature bits 0, switches: enhanced colour display
}

void BiosVideo::displayCombination(Registers& regs) {
  if (video_.adapter() != VideoAdapter::vga) return;  // only a VGA BIOS answers
  regs.setAl(0x1A);
  regs.setBl(video_.mode() == 7 ? kVgaMono : kVgaColour);
  regs.setBh(0);
}

}  // namespace pc
