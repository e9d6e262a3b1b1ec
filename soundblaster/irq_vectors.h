// Interrupt vectors of hardware IRQs and the 8259 mask registers, as a program that hooks a
// card's interrupt line uses them.
#pragma once

#include <cstdint>

#include "pc/machine.h"

namespace soundblaster {

inline constexpr std::uint16_t kMasterMaskPort = 0x21;
inline constexpr std::uint16_t kSlaveMaskPort = 0xA1;
inline constexpr std::uint8_t kCascadeIrq = 2;

// Vector IRQ + 8 for IRQ 0..7 and IRQ + 0x68 for IRQ 8..15.
constexpr std::uint8_t vectorOfIrq(std::uint8_t irq) { return static_cast<std::uint8_t>(irq < 8 ? irq + 8 : irq + 0x68); }

// Sets the IRQ's vector and returns the one it replaces.
pc::FarPtr installVector(pc::Machine& machine, std::uint8_t irq, pc::FarPtr handler);

// Unmasking a slave IRQ also unmasks the cascade on the master; masking leaves the cascade alone.
void unmaskIrq(pc::Machine& machine, std::uint8_t irq);
void maskIrq(pc::Machine& machine, std::uint8_t irq);

}  // namespace soundblaster
