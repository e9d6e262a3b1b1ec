// Standard output through DOS, keys through the BIOS.
#include "console/standard_output.h"

#include <algorithm>
#include <string>

#include "pc/dos_calls.h"

namespace console {

namespace {
constexpr std::uint16_t kStandardOutput = 1;
constexpr std::uint8_t kKeyboardVector = 0x16;
}  // namespace

void writeText(pc::Machine& machine, std::string_view text) {
  // One DOS call takes at most 65535 bytes.
  while (!text.empty()) {
    auto count = static_cast<std::uint16_t>(std::min<std::size_t>(text.size(), 0xFFFF));
    pc::dos::write(machine, kStandardOutput, text.data(), count);
    text.remove_prefix(count);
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
  r.flags = pc::Registers::kZero;  // no keyboard service: no key
  machine.interrupt(kKeyboardVector, r);
  return !r.zero();
}

std::uint8_t readKey(pc::Machine& machine) {
  pc::Registers r;
  r.ax = 0x0000;
  machine.interrupt(kKeyboardVector, r);
  return r.al();
}

}  // namespace console
