// Video segment and row width by mode, and the BIOS queries for size and adapter.
#include "console/screen_geometry.h"

#include "pc/bios_calls.h"

namespace console {

namespace {
constexpr int kRowsWithoutFontCall = 25;
constexpr std::uint8_t kVgaMonochrome = 7;
constexpr std::uint8_t kVgaColour = 8;
}  // namespace

// Unlisted modes give segment 0.
std::uint16_t ScreenGeometry::segmentOfMode(std::uint8_t mode) {
  if (mode <= 6 || mode == 84 || mode == 85) return 0xB800;
  if (mode == 7 || mode == 86 || mode == 87) return 0xB000;
  if ((mode >= 13 && mode <= 19) || mode == 88 || mode == 89 || mode == 94) return 0xA000;
  return 0;
}

// Unlisted modes give 0 characters per row.
int ScreenGeometry::charactersPerRowOfMode(std::uint8_t mode) {
  switch (mode) {
    case 0: case 1: case 4: case 5: case 13: case 19: return 40;
    case 84: case 85: case 86: case 87: return 132;
    case 88: case 89: return 100;
    case 2: case 3: case 6: case 7: case 14: case 15: case 16: case 17: case 18: case 94: return 80;
    default: return 0;
  }
}

// The segment and row width come from the mode byte in the BIOS data area. The column count comes
// from the BIOS mode call, so the two can differ. Rows fall back to 25 when the font call returns
// 0 or less. The adapter counts as VGA only for display codes 7 and 8.
ScreenGeometry ScreenGeometry::read(pc::Machine& machine) {
  ScreenGeometry g;
  g.mode = machine.memory().read8(pc::bda::kVideoMode);
  g.segment = segmentOfMode(g.mode);
  g.charactersPerRow = charactersPerRowOfMode(g.mode);
  g.columns = pc::bios::videoMode(machine).columns;
  const int rows = pc::bios::fontRows(machine);
  g.rows = rows > 0 ? rows : kRowsWithoutFontCall;
  const std::uint8_t display = pc::bios::displayCombination(machine);
  g.vga = display == kVgaMonochrome || display == kVgaColour;
  return g;
}

}  // namespace console
