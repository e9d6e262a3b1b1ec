// The DPMI host a protected-mode program finds on this machine: the presence check on the
// multiplex interrupt (int 2Fh AX=1687h) and the host's services on int 31h that programs query
// (0400h version, 0500h free memory). Its figures come from the machine's settings: the
// processor (PCSIM_CPU), the host's mode and version (PCSIM_DPMI, PCSIM_DPMI_VERSION), virtual
// memory (PCSIM_DPMI_VM) and the memory a program may take (PCSIM_HEAP_KB).
#pragma once

#include <cstdint>
#include <memory>

#include "pc/bios/firmware_handler.h"
#include "pc/machine.h"

namespace pc {

class DpmiHost final : public Component {
 public:
  // A host as the machine's settings describe it.
  explicit DpmiHost(Machine& machine);
  // A host of the given mode and version, as a program's run-time starts its own where none
  // is present.
  DpmiHost(Machine& machine, DpmiMode mode, std::uint16_t version);
  // Gives the multiplex and service vectors back to what they were.
  ~DpmiHost() override;
  DpmiHost(const DpmiHost&) = delete;
  DpmiHost& operator=(const DpmiHost&) = delete;

  // Bits of the flags word of 1687h and 0400h.
  static constexpr std::uint16_t kFlag32Bit = 0x0001;          // a 386 host (32-bit programs)
  static constexpr std::uint16_t kFlagRealMode = 0x0002;       // interrupts reflected to real mode, not V86
  static constexpr std::uint16_t kFlagVirtualMemory = 0x0004;  // pages may be swapped to disk

  // The 48 bytes that 0500h writes at ES:DI (a host buffer here); fields the host cannot tell
  // are 0xFFFFFFFF.
  struct FreeMemoryInfo {
    std::uint32_t largestFreeBlockBytes = 0;
    std::uint32_t fields[11] = {};
  };
  static_assert(sizeof(FreeMemoryInfo) == 48);

  std::uint16_t flags() const;
  std::uint8_t processorType() const;

 private:
  void multiplex(Registers& r);
  void services(Registers& r);

  Machine& machine_;
  DpmiMode mode_;
  std::uint16_t version_;
  FarPtr previousMultiplex_;
  FarPtr previousServices_;
  std::unique_ptr<FirmwareHandler> multiplexHandler_;
  std::unique_ptr<FirmwareHandler> serviceHandler_;
};

// Puts a DPMI host on the machine unless its settings say there is none; call after DOS
// (the host answers on the multiplex interrupt and passes every other call on).
void installDpmiHost(Machine& machine);

}  // namespace pc
