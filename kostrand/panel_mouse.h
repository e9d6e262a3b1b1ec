// The mouse as the mixer panel uses it, through the mouse driver's int 33h: presence, the
// pointer shown or hidden (each call made only when it changes something), the pointer's text
// cell, and button releases.
#pragma once

#include <cstdint>

namespace pc {
class Machine;
}

namespace kostrand {

enum class MouseButton : std::uint8_t { left, right, middle };

class PanelMouse {
 public:
  // Looks for a driver: the first byte of the int 33h handler is not a bare iret.
  explicit PanelMouse(pc::Machine& machine);

  bool present() const { return present_ && enabled_; }
  void show();
  void hide();
  // The text cell under the pointer, counted from 1: (pixels SHR 3) + 1.
  void position(int& column, int& row);
  void putPointer(std::uint16_t pixelX, std::uint16_t pixelY);
  // True when the button was released since the last call (each release is reported once).
  bool released(MouseButton button);

 private:
  pc::Machine& machine_;
  bool present_ = false;
  bool enabled_ = true;
  bool shown_ = false;
};

}  // namespace kostrand
