// The rest of the BIOS the programs meet: equipment and memory size (int 11h, 12h) and the
// handlers of hardware interrupts nobody has claimed, which end the interrupt so that an
// unexpected request cannot block the lines below it.
#pragma once

#include <memory>
#include <vector>

#include "pc/bios/firmware_handler.h"
#include "pc/machine.h"

namespace pc {

class BiosSystem final : public Component {
 public:
  explicit BiosSystem(Machine& machine);

 private:
  Machine& machine_;
  std::vector<std::unique_ptr<FirmwareHandler>> handlers_;
};

}  // namespace pc
