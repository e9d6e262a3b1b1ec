// int 13h: the fixed disk behind drive C:. DOS moves file data through it a sector at a time;
// each sector takes the disk's transfer time with interrupts enabled, so the timer keeps
// ticking while the disk is busy, and a program that hooks int 13h sees every transfer.
#pragma once

#include "pc/bios/firmware_handler.h"
#include "pc/machine.h"
#include "pc/virtual_time.h"

namespace pc {

class BiosDisk final : public Component {
 public:
  static constexpr std::uint8_t kVector = 0x13;
  static constexpr std::uint32_t kSectorBytes = 512;
  // A cached IDE disk of the early nineties moves about 5 MB a second.
  static constexpr Ticks kSectorTime = microseconds(100);
  static constexpr std::uint8_t kFixedDisk = 0x80;
  // Functions (AH).
  static constexpr std::uint8_t kReset = 0x00;
  static constexpr std::uint8_t kStatus = 0x01;
  static constexpr std::uint8_t kReadSectors = 0x02;
  static constexpr std::uint8_t kWriteSectors = 0x03;
  static constexpr std::uint8_t kVerifySectors = 0x04;

  explicit BiosDisk(Machine& machine);

 private:
  void onService(Registers& regs);

  Machine& machine_;
  std::uint8_t lastStatus_ = 0;
  FirmwareHandler int13_;
};

namespace bios {
// What DOS does around a host file transfer of `bytes`: asks the disk for the sectors they
// span (reads and writes alike), through the vector table.
void diskTransfer(Machine& machine, std::uint8_t function, std::size_t bytes);
}  // namespace bios

}  // namespace pc
