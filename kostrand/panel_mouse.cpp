// The panel's pointer state over the driver's functions 1 (show), 2 (hide), 3 (position),
// 4 (put) and 6 (release count).
#include "kostrand/panel_mouse.h"

#include "pc/mouse_calls.h"

namespace kostrand {

namespace {
// Cells are 8 pixels square, so pixel (130, 20) is column 17, row 3.
constexpr int kPixelsPerCell = 8;
}  // namespace

PanelMouse::PanelMouse(pc::Machine& machine) : machine_(machine), present_(pc::mouse::driverPresent(machine)) {}

void PanelMouse::show() {
  // The driver is called only on a change; shown_ blocks a repeated show or hide.
  if (!present() || shown_) return;
  pc::mouse::showPointer(machine_);
  shown_ = true;
}

void PanelMouse::hide() {
  if (!present() || !shown_) return;
  pc::mouse::hidePointer(machine_);
  shown_ = false;
}

void PanelMouse::position(int& column, int& row) {
  const pc::mouse::State state = pc::mouse::position(machine_);
  column = state.x / kPixelsPerCell + 1;
  row = state.y / kPixelsPerCell + 1;
}

void PanelMouse::putPointer(std::uint16_t pixelX, std::uint16_t pixelY) { pc::mouse::setPosition(machine_, pixelX, pixelY); }

bool PanelMouse::released(MouseButton button) {
  // Any nonzero release count since the last query reads as one release.
  return pc::mouse::releaseInfo(machine_, static_cast<std::uint16_t>(button)).count != 0;
}

}  // namespace kostrand
