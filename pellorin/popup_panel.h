// The pop-up mixer panel: a small window in the top-left corner listing seven mixer channels
// with their left and right levels; Tab and Shift-Tab step through the fourteen values, "+",
// "-" and the space bar change them, Esc closes the window with the screen restored.
#pragma once

#include "console/window_layer.h"
#include "pc/machine.h"
#include "pellorin/mixer_levels.h"

namespace pellorin {

class PopUpPanel {
 public:
  static constexpr int kLeftColumn = 9;
  static constexpr int kRightColumn = 13;
  static constexpr std::uint8_t kLevelStep = 31;

  PopUpPanel(pc::Machine& machine, console::WindowLayer& windows, MixerLevels& levels)
      : machine_(machine), windows_(windows), levels_(levels) {}

  // Runs until Esc; the panel starts afresh on the left value of the first row every time.
  void run();

 private:
  void draw();
  void act(std::uint8_t character);
  void changeValueUnderCursor(std::uint8_t delta);

  pc::Machine& machine_;
  console::WindowLayer& windows_;
  MixerLevels& levels_;
  int editColumn_ = kLeftColumn;
  int editRow_ = 1;
};

}  // namespace pellorin
