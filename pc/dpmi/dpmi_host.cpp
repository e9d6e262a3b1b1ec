// The DPMI host's presence check and the services programs query.
#include "pc/dpmi/dpmi_host.h"

#include <cstring>

namespace pc {

namespace {

constexpr std::uint16_t kPresenceCheck = 0x1687;
constexpr std::uint16_t kGetVersion = 0x0400;
constexpr std::uint16_t kFreeMemoryInfo = 0x0500;
constexpr std::uint16_t kUnsupportedFunction = 0x8001;
constexpr std::uint16_t kHostDataParagraphs = 0x0010;  // private data the host asks for at the switch
constexpr std::uint16_t kPicBaseVectors = 0x0870;      // master at 08h, slave at 70h
constexpr std::uint32_t kPageBytes = 4096;
constexpr std::uint32_t kUnknown = 0xFFFFFFFF;

}  // namespace

DpmiHost::DpmiHost(Machine& machine) : DpmiHost(machine, machine.settings().dpmi, machine.settings().dpmiVersion) {}

DpmiHost::DpmiHost(Machine& machine, DpmiMode mode, std::uint16_t version)
    : machine_(machine), mode_(mode), version_(version), previousMultiplex_(machine.vector(0x2F)), previousServices_(machine.vector(0x31)) {
  multiplexHandler_ = std::make_unique<FirmwareHandler>(machine, 0x2F, [this](Registers& r) { multiplex(r); });
  serviceHandler_ = std::make_unique<FirmwareHandler>(machine, 0x31, [this](Registers& r) { services(r); });
}

DpmiHost::~DpmiHost() {
  if (machine_.vector(0x2F) == multiplexHandler_->address()) machine_.setVector(0x2F, previousMultiplex_);
  if (machine_.vector(0x31) == serviceHandler_->address()) machine_.setVector(0x31, previousServices_);
}

std::uint8_t DpmiHost::processorType() const { return machine_.settings().cpu; }

std::uint16_t DpmiHost::flags() const {
  const Settings& s = machine_.settings();
  std::uint16_t flags = 0;
  if (s.cpu >= 3) flags |= kFlag32Bit;
  if (mode_ == DpmiMode::real) flags |= kFlagRealMode;
  if (s.dpmiVirtualMemory) flags |= kFlagVirtualMemory;
  return flags;
}

void DpmiHost::multiplex(Registers& r) {
  if (r.ax != kPresenceCheck) return machine_.callFar(previousMultiplex_, r);
  std::uint16_t version = version_;
  r.ax = 0;
  r.bx = flags() & kFlag32Bit;
  r.setCl(processorType());
  r.setDh(static_cast<std::uint8_t>(version >> 8));
  r.setDl(static_cast<std::uint8_t>(version & 0xFF));
  r.si = kHostDataParagraphs;
  // The mode-switch entry: programs here are native code that already runs where it must, so
  // the host hands out its service address and a switch through it has nothing to do.
  FarPtr entry = serviceHandler_->address();
  r.es = entry.segment;
  r.di = entry.offset;
}

void DpmiHost::services(Registers& r) {
  switch (r.ax) {
    case kGetVersion: {
      std::uint16_t version = version_;
      r.ax = version;
      r.bx = flags();
      r.setCl(processorType());
      r.dx = kPicBaseVectors;
      r.setCarry(false);
      return;
    }
    case kFreeMemoryInfo: {
      if (!r.buffer) break;
      FreeMemoryInfo info;
      std::uint32_t bytes = machine_.settings().programHeapBytes;
      info.largestFreeBlockBytes = bytes;
      for (auto& field : info.fields) field = kUnknown;
      info.fields[0] = bytes / kPageBytes;  // largest unlocked page allocation
      info.fields[1] = bytes / kPageBytes;  // largest locked page allocation
      std::memcpy(r.buffer, &info, sizeof(info));
      r.setCarry(false);
      return;
    }
  }
  r.ax = kUnsupportedFunction;
  r.setCarry(true);
}

void installDpmiHost(Machine& machine) {
  if (machine.settings().dpmi == DpmiMode::none) return;
  machine.add(std::make_unique<DpmiHost>(machine));
}

}  // namespace pc
