// The fixed disk service: sector transfers cost virtual time with interrupts enabled.
#include "pc/bios/bios_disk.h"

#include <algorithm>

namespace pc {

namespace {
constexpr std::uint8_t kBadCommand = 0x01;
constexpr std::uint8_t kMaxSectorsPerCall = 128;  // 64 KB, the most one DMA page holds
}  // namespace

BiosDisk::BiosDisk(Machine& machine)
    : machine_(machine), int13_(machine, kVector, [this](Registers& regs) { onService(regs); }) {}

void BiosDisk::onService(Registers& regs) {
  std::uint8_t function = regs.ah();
  switch (function) {
    case kReset:
      lastStatus_ = 0;
      break;
    case kStatus:
      regs.setAl(lastStatus_);
      regs.setAh(0);
      regs.setCarry(false);
      return;
    case kReadSectors:
    case kWriteSectors:
    case kVerifySectors:
      if (regs.dl() != kFixedDisk || regs.al() == 0) {
        lastStatus_ = kBadCommand;
        break;
      }
      // The controller works while the CPU takes interrupts.
      machine_.sti();
      machine_.advanceBy(kSectorTime * regs.al());
      lastStatus_ = 0;
      break;
    default:
      lastStatus_ = kBadCommand;
      break;
  }
  regs.setAh(lastStatus_);
  regs.setCarry(lastStatus_ != 0);
}

namespace bios {
void diskTransfer(Machine& machine, std::uint8_t function, std::size_t bytes) {
  std::size_t sectors = (bytes + BiosDisk::kSectorBytes - 1) / BiosDisk::kSectorBytes;
  while (sectors > 0) {
    auto count = static_cast<std::uint8_t>(std::min<std::size_t>(sectors, kMaxSectorsPerCall));
    Registers r;
    r.ax = static_cast<std::uint16_t>((function << 8) | count);
    r.dx = BiosDisk::kFixedDisk;
    machine.interrupt(BiosDisk::kVector, r);
    sectors -= count;
  }
}
}  // namespace bios

}  // namespace pc
