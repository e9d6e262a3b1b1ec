// Equipment word, memory size and the default hardware interrupt handlers.
#include "pc/bios/bios_system.h"

namespace pc {

namespace {
constexpr std::uint8_t kEquipmentVector = 0x11;
constexpr std::uint8_t kMemorySizeVector = 0x12;
constexpr std::uint16_t kMasterCommand = 0x20;
constexpr std::uint16_t kSlaveCommand = 0xA0;
constexpr std::uint8_t kEndOfInterrupt = 0x20;
// Equipment word: bit 1 coprocessor, bits 4-5 initial video (00 EGA/VGA, 10 colour 80x25,
// 11 monochrome), bits 6-7 floppy drives - 1 with bit 0 set when there is one.
constexpr std::uint16_t kEquipmentBase = 0x0002;
constexpr std::uint16_t kVideoColour80 = 0x0020;
constexpr std::uint16_t kVideoMonochrome = 0x0030;

std::uint16_t equipmentWord(VideoAdapter video) {
  switch (video) {
    case VideoAdapter::mda: return kEquipmentBase | kVideoMonochrome;
    case VideoAdapter::cga: return kEquipmentBase | kVideoColour80;
    default: return kEquipmentBase;
  }
}
}  // namespace

BiosSystem::BiosSystem(Machine& machine) : machine_(machine) {
  AddressSpace& memory = machine.memory();
  memory.write16(bda::kEquipment, equipmentWord(machine.settings().video));
  memory.write16(bda::kMemorySizeKb, static_cast<std::uint16_t>(machine.settings().conventionalKb));
  handlers_.push_back(std::make_unique<FirmwareHandler>(machine, kEquipmentVector, [this](Registers& regs) {
    regs.ax = machine_.memory().read16(bda::kEquipment);
  }));
  handlers_.push_back(std::make_unique<FirmwareHandler>(machine, kMemorySizeVector, [this](Registers& regs) {
    regs.ax = machine_.memory().read16(bda::kMemorySizeKb);
  }));
  // IRQ 2-7 (vectors 0x0A-0x0F) and IRQ 8-15 (0x70-0x77); the timer and keyboard have their own.
  for (int irq = 2; irq < 16; ++irq) {
    auto vector = static_cast<std::uint8_t>(irq < 8 ? 0x08 + irq : 0x70 + irq - 8);
    handlers_.push_back(std::make_unique<FirmwareHandler>(machine, vector, [this, irq](Registers&) {
      if (irq >= 8) machine_.out8(kSlaveCommand, kEndOfInterrupt);
      machine_.out8(kMasterCommand, kEndOfInterrupt);
    }));
  }
}

}  // namespace pc
