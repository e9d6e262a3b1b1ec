// The trace a run writes when PCSIM_TRACE names a file: every port access, interrupt and DOS
// or BIOS call with its virtual time, one line each, in the order they happen:
//
//   0.000218 OUT 0226 01
//   0.000220 IN  022A AA
//   0.054925 IRQ 0 INT 08
//   0.054927 INT 21 AX=4000 BX=0001 CX=0024 DX=0000 DOS write
//   0.054927 INT 21 AX=3D00 BX=0000 CX=0000 DX=0000 DOS open "C:\SONG.MOD"
//
// Times are seconds of virtual time to the microsecond; ports, values and registers are hex.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "pc/machine.h"
#include "pc/port_bus.h"

namespace host {

class TraceFile final : public pc::PortObserver, public pc::InterruptObserver {
 public:
  // Creates (or empties) the file; null and `error` ("cannot create FILE: reason") when it
  // cannot be.
  static std::unique_ptr<TraceFile> create(const std::string& path, std::string& error);
  ~TraceFile() override;
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  // Starts and stops watching the machine's ports and interrupts.
  void attach(pc::Machine& machine);
  void detach();
  // Writes what is buffered and closes the file; false (and `error`) when writing failed.
  bool close(std::string& error);

  void portAccess(const pc::PortAccess& access) override;
  void softwareInterrupt(pc::Ticks now, std::uint8_t number, const pc::Registers& regs) override;
  void hardwareInterrupt(pc::Ticks now, std::uint8_t vector) override;

 private:
  TraceFile(std::FILE* file, std::string path) : file_(file), path_(std::move(path)) {}
  void writeTime(pc::Ticks now);

  std::FILE* file_;
  std::string path_;
  pc::Machine* machine_ = nullptr;
};

}  // namespace host
