// Console text goes to the host's text stream; keys come from the BIOS keyboard service.
#include "brellix/program_console.h"

#include <string>

#include "pc/host_text.h"
#include "pc/registers.h"

namespace brellix {

namespace {
constexpr std::uint8_t kPlainAttribute = 0x07;
}

void writeText(pc::Machine& machine, std::string_view text) {
  if (auto* host = machine.find<pc::HostTextOutput>()) {
    host->text(text, kPlainAttribute);
    host->flush();
  }
}

void writeLine(pc::Machine& machine, std::string_view text) {
  std::string line(text);
  line += "\r\n";
  writeText(machine, line);
}

bool keyPressed(pc::Machine& machine) {
  pc::Registers r;
  r.ax = 0x0100;
  machine.interrupt(0x16, r);
  return !r.zero();
}

std::uint8_t readKey(pc::Machine& machine) {
  pc::Registers r;
  r.ax = 0x0000;
  machine.interrupt(0x16, r);
  return r.al();
}

}  // namespace brellix
