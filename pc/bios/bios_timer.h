// BIOS timer tick (int 8): counts ticks at 0040:006C, calls the user hook int 1Ch, ends the
// interrupt at the PIC.
#pragma once

#include <cstdint>

#include "pc/bios/firmware_handler.h"
#include "pc/machine.h"

namespace pc {

class BiosTimer final : public Component {
 public:
  static constexpr std::uint32_t kTicksPerDay = 0x1800B0;

  explicit BiosTimer(Machine& machine);
  FarPtr handler() const { return int8_.address(); }
  std::uint32_t tickCount() const;

 private:
  void tick(Registers& regs);

  Machine& machine_;
  FirmwareHandler int8_;
};

}  // namespace pc
