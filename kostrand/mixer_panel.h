// The full-screen mixer panel: six level controls as pairs of bars with their values, the
// input filter, output filter and stereo switches and an OK button, redrawn from the chip on
// every pass of a loop that polls keyboard and mouse without waiting.
#pragma once

#include <cstdint>

#include "console/window_layer.h"
#include "kostrand/panel_mouse.h"
#include "mixerchip/mixer_chip.h"

namespace pc {
class Machine;
}

namespace kostrand {

// Which halves of a level the arrows change.
enum class ChannelMode : std::uint8_t { left = 0, right = 1, both = 2 };

class MixerPanel {
 public:
  static constexpr int kChannels = 6;

  // The mixer layer must be initialised already.
  MixerPanel(pc::Machine& machine, mixerchip::MixerChip& mixer);

  // Opens the window, runs the loop until Esc, closes the window.
  void run();

  // The parts of run(), for tests.
  void open();
  // One pass: redraw from the chip, poll mouse and keyboard, handle the key. False after Esc.
  bool pass();
  void close();

  int selectedChannel() const { return selected_; }
  ChannelMode mode() const { return mode_; }

  // The left bar column of a channel (1-6).
  static int barColumn(int channel) { return 8 + 8 * channel; }

 private:
  struct Switches {
    std::uint16_t inputFilter = 0;
    std::uint16_t outputFilter = 0;
    std::uint16_t stereo = 0;
  };

  void drawChannels();
  Switches drawSwitches();
  std::uint16_t pollMouse();
  void handleKey(std::uint16_t key, const Switches& switches);
  void toggle(std::uint8_t operation, std::uint16_t readThisPass);
  std::uint8_t modeFlags() const;

  pc::Machine& machine_;
  mixerchip::MixerChip& mixer_;
  console::WindowLayer windows_;
  PanelMouse mouse_;
  int selected_ = 1;
  ChannelMode mode_ = ChannelMode::both;
};

}  // namespace kostrand
