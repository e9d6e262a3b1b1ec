// Interrupt vectors and 8259 masks.
#include "soundblaster/irq_vectors.h"

namespace soundblaster {

pc::FarPtr installVector(pc::Machine& machine, std::uint8_t irq, pc::FarPtr handler) {
  // The guard spans both reading the old vector and setting the new one. IRQ 10, for example, uses
  // vector 0x72.
  pc::InterruptGuard guard(machine);
  std::uint8_t vector = vectorOfIrq(irq);
  pc::FarPtr previous = machine.vector(vector);
  machine.setVector(vector, handler);
  return previous;
}

void unmaskIrq(pc::Machine& machine, std::uint8_t irq) {
  // For IRQ 10, bit 2 is cleared on the slave and then bit 2, the cascade, on the master, so the
  // slave's requests get through.
  if (irq >= 8) {
    std::uint8_t slave = machine.in8(kSlaveMaskPort);
    machine.out8(kSlaveMaskPort, static_cast<std::uint8_t>(slave & ~(1u << (irq - 8))));
    std::uint8_t master = machine.in8(kMasterMaskPort);
    machine.out8(kMasterMaskPort, static_cast<std::uint8_t>(master & ~(1u << kCascadeIrq)));
  } else {
    std::uint8_t master = machine.in8(kMasterMaskPort);
    machine.out8(kMasterMaskPort, static_cast<std::uint8_t>(master & ~(1u << irq)));
  }
}

void maskIrq(pc::Machine& machine, std::uint8_t irq) {
  std::uint16_t port = irq >= 8 ? kSlaveMaskPort : kMasterMaskPort;
  // IRQ 5 sets bit 5 at port 0x21, and IRQ 10 sets bit 2 at 0xA1.
  std::uint8_t bit = static_cast<std::uint8_t>(1u << (irq & 7));
  std::uint8_t mask = machine.in8(port);
  machine.out8(port, static_cast<std::uint8_t>(mask | bit));
}

}  // namespace soundblaster
