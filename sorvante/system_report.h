// The system report: the processor and mode flags and the version the DPMI host gives
// (int 31h 0400h), and the largest block of memory it can hand out (0500h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/dpmi/dpmi_host.h"
#include "pc/machine.h"

namespace sorvante {

class ColourWriter;

struct DpmiFacts {
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
  std::uint16_t flags = 0;
  std::uint8_t processor = 0;
  std::uint32_t largestBlockBytes = 0;
};

// The DPMI host the program runs under. Where the machine has none, the run-time starts its own
// for the program's life (as a protected-mode run-time brings its own server): it switches
// from real mode and reports the machine's processor.
class DpmiSession {
 public:
  explicit DpmiSession(pc::Machine& machine);
  DpmiFacts facts();

 private:
  pc::Machine& machine_;
  std::unique_ptr<pc::DpmiHost> ownHost_;
};

// The report's texts, one ColourWrite each.
std::vector<std::string> systemReportTexts(const DpmiFacts& facts);

}  // namespace sorvante
