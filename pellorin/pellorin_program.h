// PELLORIN, the resident mixer: finds a Sound Blaster with a mixer chip, installs itself behind
// the multiplex interrupt and stays resident; Left-Shift and F10 then open its mixer panel over
// whatever program runs, at a safe moment. Reads no command line.
#pragma once

#include <memory>
#include <optional>

#include "soundblaster/card.h"
#include "console/window_layer.h"
#include "pc/program.h"
#include "pellorin/mixer_levels.h"
#include "pellorin/popup_panel.h"
#include "pellorin/resident_popup.h"

namespace pellorin {

class Pellorin final : public pc::Program {
 public:
  static constexpr std::uint8_t kMultiplexNumber = 0xF5;
  static constexpr std::uint8_t kHotScanCode = 0x44;   // F10
  static constexpr std::uint8_t kHotShiftState = 0x02;  // Left Shift alone
  static constexpr int kNoMixerExitCode = 2;

  int run(pc::Machine& machine, const std::vector<std::string>& args) override;
  // Code, data, a 2048-byte stack and a heap of at most 3008 bytes (the panel's window record
  // and screen copy): all of it stays resident.
  std::uint16_t memoryParagraphs() const override { return 0x0400; }  // 16 KB

  const ResidentPopUp* resident() const { return resident_.get(); }

 private:
  // The card's mixer-chip primitives for the level layer.
  class CardRegisters final : public MixerRegisters {
   public:
    explicit CardRegisters(soundblaster::Card& card) : card_(card) {}
    std::uint8_t mixerRead(std::uint8_t reg) override { return card_.mixerRead(reg); }
    void mixerWrite(std::uint8_t reg, std::uint8_t value) override { card_.mixerWrite(reg, value); }

   private:
    soundblaster::Card& card_;
  };

  std::unique_ptr<soundblaster::Card> card_;
  std::unique_ptr<CardRegisters> registers_;
  std::unique_ptr<MixerLevels> levels_;
  std::unique_ptr<console::WindowLayer> windows_;
  std::unique_ptr<PopUpPanel> panel_;
  std::unique_ptr<ResidentPopUp> resident_;
};

}  // namespace pellorin
