// What the window layer needs to know about the screen, read once from the BIOS: the video
// mode, where its memory lies, how many characters make a row, the screen's size, and whether
// a VGA (which can show bright backgrounds) is present.
#pragma once

#include <cstdint>

namespace pc {
class Machine;
}

namespace console {

struct ScreenGeometry {
  std::uint8_t mode = 0;
  std::uint16_t segment = 0;   // 0 for modes without a known video memory
  int charactersPerRow = 0;    // 0 for modes not in the table
  int columns = 0;             // from int 10h AH=0Fh
  int rows = 0;                // from int 10h AX=1130h; 25 where the BIOS does not answer
  bool vga = false;            // int 10h AX=1A00h answered with display code 7 or 8

  static ScreenGeometry read(pc::Machine& machine);
  static std::uint16_t segmentOfMode(std::uint8_t mode);
  static int charactersPerRowOfMode(std::uint8_t mode);
  bool monochrome() const { return mode == 7; }
};

}  // namespace console
