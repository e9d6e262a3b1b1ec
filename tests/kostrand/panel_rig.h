// A standard PC with the mixer panel open on its Sound Blaster Pro, keys put straight into the
// BIOS buffer, and the screen as text rows and attribute rows.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/cp437.h"
#include "kostrand/mixer_panel.h"
#include "mixerchip/mixer_chip.h"
#include "pc/bios/bios_keyboard.h"
#include "pc/devices/sound/sound_blaster_mixer.h"
#include "pc/devices/text_video.h"
#include "pc/machine.h"
#include "pc/standard_pc.h"

namespace kostrand::test {

inline constexpr std::uint16_t kEsc = 0x011B;
inline constexpr std::uint16_t kLeft = 0x4B00;
inline constexpr std::uint16_t kRight = 0x4D00;
inline constexpr std::uint16_t kUp = 0x4800;
inline constexpr std::uint16_t kDown = 0x5000;
// A letter key as the BIOS gives it (the scan code does not matter to the panel).
inline std::uint16_t letter(char c) { return static_cast<std::uint16_t>(0x1E00 | static_cast<std::uint8_t>(c)); }

inline pc::Settings panelSettings(bool mouse) {
  pc::Settings s;
  s.clock = pc::ClockMode::fast;
  s.sound = "none";
  s.mouse = mouse;
  return s;
}

class PanelRig {
 public:
  explicit PanelRig(bool mouse = false) : machine(panelSettings(mouse)), layer(machine) {
    pc::installStandardPc(machine);
    video = machine.find<pc::TextVideo>();
    chip = machine.find<pc::SoundBlasterMixer>();
    layer.initialise(mixerchip::kSoundBlasterProMixer, 0x220);
  }

  void open() {
    panel.emplace(machine, layer);
    panel->open();
    panel->pass();
  }
  // Types a key and runs passes until the panel has taken it, then one more so the screen
  // shows the result. Returns false once the panel has ended.
  bool press(std::uint16_t key) {
    machine.find<pc::BiosKeyboard>()->storeKey(key);
    bool running = panel->pass();
    if (running) panel->pass();
    return running;
  }
  void poke(std::uint8_t index, std::uint8_t value) {
    machine.out8(0x224, index);
    machine.out8(0x225, value);
  }
  // Rows `first` to `last` as the terminal shows them (UTF-8), trailing blanks cut.
  std::string screen(int first = 1, int last = 25) const {
    std::string out;
    for (int r = first; r <= last; ++r) {
      std::string line;
      for (char c : row(r)) host::appendCp437(line, static_cast<std::uint8_t>(c));
      line.erase(line.find_last_not_of(' ') + 1);
      out += line + "\n";
    }
    return out;
  }
  std::string row(int row) const { return video->rowText(row - 1); }
  std::string text(int column, int row, int count) const { return this->row(row).substr(column - 1, count); }
  std::uint8_t attribute(int column, int row) const { return video->rowAttributes(row - 1)[column - 1]; }
  std::uint8_t character(int column, int row) const { return static_cast<std::uint8_t>(this->row(row)[column - 1]); }

  pc::Machine machine;
  mixerchip::MixerChip layer;
  std::optional<MixerPanel> panel;
  pc::TextVideo* video = nullptr;
  pc::SoundBlasterMixer* chip = nullptr;
};

}  // namespace kostrand::test
