// Asking the DPMI host and writing the system report.
#include "sorvante/system_report.h"

#include "console/number_text.h"
#include "pc/registers.h"

namespace sorvante {

namespace {

constexpr std::uint16_t kPresenceCheck = 0x1687;
constexpr std::uint16_t kOwnHostVersion = 0x005A;  // 0.90

// The DPMI presence check, INT 2Fh with AX=1687h: a present host returns AX cleared to 0.
bool hostPresent(pc::Machine& machine) {
  pc::Registers r;
  r.ax = kPresenceCheck;
  machine.interrupt(0x2F, r);
  return r.ax == 0;
}

// For example, type 3 gives "3", which the report shows as 80386.
std::string processorDigit(std::uint8_t type) {
  // Types past the 80486 are shown by their number; one that names no processor as "x".
  return type >= 2 && type <= 9 ? std::string(1, static_cast<char>('0' + type)) : std::string("x");
}

}  // namespace

DpmiSession::DpmiSession(pc::Machine& machine) : machine_(machine) {
  // When no host answers, one is made here in real mode, reporting version 0.90. It lives exactly
  // as long as the session.
  if (!hostPresent(machine)) ownHost_ = std::make_unique<pc::DpmiHost>(machine, pc::DpmiMode::real, kOwnHostVersion);
}

DpmiFacts DpmiSession::facts() {
  DpmiFacts facts;
  pc::Registers version;
  // DPMI function 0400h returns the version in AH.AL, flags in BX and the processor type in CL. On
  // carry the facts keep their defaults.
  version.ax = 0x0400;
  machine_.interrupt(0x31, version);
  if (!version.carry()) {
    facts.major = version.ah();
    facts.minor = version.al();
    facts.flags = version.bx;
    facts.processor = version.cl();
  }
  pc::DpmiHost::FreeMemoryInfo info;
  pc::Registers memory;
  // Function 0500h fills `info`, and only its largest free block is reported. On carry the default
  // stays.
  memory.ax = 0x0500;
  memory.buffer = &info;
  machine_.interrupt(0x31, memory);
  if (!memory.carry()) facts.largestBlockBytes = info.largestFreeBlockBytes;
  return facts;
}

std::vector<std::string> systemReportTexts(const DpmiFacts& facts) {
  std::string processor = "|BProcessor       |E: |F80" + processorDigit(facts.processor) + "86, ";
  if (facts.flags & pc::DpmiHost::kFlag32Bit) processor += "386 Support Enabled, ";
  processor += (facts.flags & pc::DpmiHost::kFlagRealMode) ? "Real Mode Detected.\\n" : "V86 Mode Detected.\\n";
  // The minor number is padded to two digits, so a version of 0.90 shows as "0.90" and minor 9 as
  // "09".
  std::vector<std::string> texts{
      processor,
      "|BDPMI Version    |E: |F" + console::numberToText(facts.major) + "." + console::zeroPadded(facts.minor, 2) + ".\\n",
      "|BAvailable Memory|E: |F" + console::numberToText(static_cast<std::int32_t>(facts.largestBlockBytes)) + " bytes.|7\\n"};
  // The virtual-memory line appears only when the host sets that flag, and the blank line closes
  // the report either way.
  if (facts.flags & pc::DpmiHost::kFlagVirtualMemory) texts.push_back("Virtual Memory Supported.\\n");
  texts.push_back("\\n");
  return texts;
}

}  // namespace sorvante
