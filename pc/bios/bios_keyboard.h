// BIOS keyboard: the IRQ 1 handler (int 9) that turns scan codes into shift states and key
// codes in the 16-key buffer at 0040:001E, and the keyboard services of int 16h.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/bios/firmware_handler.h"
#include "pc/machine.h"

namespace pc {

class BiosKeyboard final : public Component {
 public:
  explicit BiosKeyboard(Machine& machine);

  FarPtr keyboardService() const { return int16_.address(); }

  // Puts a key code at the buffer's tail (what int 16h AH=05h does); false when it is full.
  bool storeKey(std::uint16_t code);
  // Whether the buffer can take one more key (it holds 15: one slot always stays free).
  bool bufferHasRoom() const;

 private:
  void onInterrupt(Registers& regs);
  void onService(Registers& regs);
  void processScanCode(std::uint8_t code);
  void ctrlBreak();
  // The first key as int 16h reports it; the plain functions (enhanced = false) drop the codes
  // only an enhanced keyboard has and strip the 0xE0 marks of the grey keys.
  std::optional<std::uint16_t> peekKey(bool enhanced);
  void removeKey();
  void idleWithInterrupts();

  Machine& machine_;
  FirmwareHandler int9_;
  FirmwareHandler int16_;
};

}  // namespace pc
