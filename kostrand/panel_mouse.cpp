// int 33h functions 1 (show), 2 (hide), 3 (position), 4 (put) and 6 (release count).
#include "kostrand/panel_mouse.h"

#include "console/window_layer.h"
#include "pc/machine.h"

namespace kostrand {

namespace {
constexpr std::uint8_t kMouseVector = 0x33;
constexpr int kPixelsPerCell = 8;
}  // namespace

PanelMouse::PanelMouse(pc::Machine& machine) : machine_(machine), present_(console::mouseDriverPresent(machine)) {}

void PanelMouse::show() {
  if (!present() || shown_) return;
  pc::Registers r;
  r.ax = 0x0001;
  machine_.interrupt(kMouseVector, r);
  shown_ = true;
}

void PanelMouse::hide() {
  if (!present() || !shown_) return;
  pc::Registers r;
  r.ax = 0x0002;
  machine_.interrupt(kMouseVector, r);
  shown_ = false;
}

void PanelMouse::position(int& column, int& row) {
  pc::Registers r;
  r.ax = 0x0003;
  machine_.interrupt(kMouseVector, r);
  column = r.cx / kPixelsPerCell + 1;
  row = r.dx / kPixelsPerCell + 1;
}

int PanelMouse::column() {
  int column = 0, row = 0;
  position(column, row);
  return column;
}

int PanelMouse::row() {
  int column = 0, row = 0;
  position(column, row);
  return row;
}

void PanelMouse::putPointer(std::uint16_t pixelX, std::uint16_t pixelY) {
  pc::Registers r;
  r.ax = 0x0004;
  r.cx = pixelX;
  r.dx = pixelY;
  machine_.interrupt(kMouseVector, r);
}

bool PanelMouse::released(MouseButton button) {
  pc::Registers r;
  r.ax = 0x0006;
  r.bx = static_cast<std::uint16_t>(button);
  machine_.interrupt(kMouseVector, r);
  return r.bx != 0;
}

}  // namespace kostrand
