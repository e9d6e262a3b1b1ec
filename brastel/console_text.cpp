// The converter's text goes through the console unit (screen and host stream); on a bare
// machine without one, straight to the host's text stream.
#include "brastel/console_text.h"

#include <string>

#include "pc/console/console.h"
#include "pc/host_text.h"

namespace brastel {

namespace {
constexpr std::uint8_t kPlainAttribute = 0x07;
}

void writeText(pc::Machine& machine, std::string_view text) {
  if (auto* console = machine.find<pc::Console>()) {
    console->write(text);
    return;
  }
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

}  // namespace brastel
