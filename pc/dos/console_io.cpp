// DOS console input and output over the BIOS.
#include "pc/dos/console_io.h"

#include <algorithm>
#include <cstring>

#include "pc/host_text.h"

namespace pc::dos {

namespace {
constexpr std::uint8_t kCtrlC = 0x03;
constexpr std::uint8_t kBackspace = 0x08;
constexpr std::uint8_t kEnter = 0x0D;
constexpr std::uint8_t kEscape = 0x1B;
}  // namespace

void DosConsole::outputCharacter(Machine& machine, std::uint8_t c) {
  if (auto* host = machine.find<HostTextOutput>()) {
    char ch = static_cast<char>(c);
    host->text(std::string_view(&ch, 1), 0x07);
  }
  Registers r;
  r.ax = static_cast<std::uint16_t>(0x0E00 | c);
  r.bx = 0x0007;
  machine.interrupt(0x10, r);
}

void DosConsole::write(std::string_view text) {
  for (char c : text) {
    Registers r;
    r.ax = static_cast<std::uint8_t>(c);
    machine_.interrupt(0x29, r);
  }
  // What one call wrote reaches the host at once, however long the program then computes.
  if (auto* host = machine_.find<HostTextOutput>()) host->flush();
}

bool DosConsole::keyWaiting() {
  if (pendingScanCodes_.count(currentProgram_())) return true;
  Registers r;
  r.ax = 0x0100;
  r.flags = Registers::kZero;  // no BIOS behind int 16h: no key
  machine_.interrupt(0x16, r);
  return !r.zero();
}

bool DosConsole::keyInBuffer() const {
  if (pendingScanCodes_.count(currentProgram_())) return true;
  const AddressSpace& memory = machine_.memory();
  return memory.read16(bda::kKeyboardHead) != memory.read16(bda::kKeyboardTail);
}

std::uint8_t DosConsole::read(bool checkBreak) {
  if (auto pending = pendingScanCodes_.find(currentProgram_()); pending != pendingScanCodes_.end()) {
    std::uint8_t scan = pending->second;
    pendingScanCodes_.erase(pending);
    return scan;
  }
  for (;;) {
    // As DOS waits: look at the buffer (without idling), call the idle interrupt so that
    // resident programs get their safe moment, then halt until something happens.
    while (!keyInBuffer()) {
      Registers idle;
      machine_.interrupt(0x28, idle);
      if (keyInBuffer()) break;
      machine_.sti();
      machine_.idle();
    }
    Registers r;
    r.ax = 0x0000;
    machine_.interrupt(0x16, r);
    std::uint8_t c = r.al();
    if (c == 0 || c == 0xE0) {
      if (c == 0xE0 && r.ah() == 0) return c;
      pendingScanCodes_[currentProgram_()] = r.ah();
      return 0;
    }
    if (checkBreak && c == kCtrlC) {
      write("^C\r\n");
      Registers brk;
      machine_.interrupt(0x23, brk);
      continue;
    }
    return c;
  }
}

std::string DosConsole::readLine(std::size_t maxCharacters) {
  std::string line;
  for (;;) {
    std::uint8_t c = read(false);
    if (c == 0) {  // extended keys do not edit the line
      read(false);
      continue;
    }
    if (c == kCtrlC) {
      write("^C\r\n");
      Registers brk;
      machine_.interrupt(0x23, brk);
      line.clear();
      continue;
    }
    if (c == kEnter) {
      write("\r");
      return line;
    }
    if (c == kBackspace || c == 0x7F) {
      if (!line.empty()) {
        line.pop_back();
        write("\b \b");
      }
      continue;
    }
    if (c == kEscape) {  // DOS cancels the line being typed
      write("\\\r\n");
      line.clear();
      continue;
    }
    if (c < 0x20 && c != '\t') continue;
    if (line.size() >= maxCharacters) {
      write("\a");
      continue;
    }
    line.push_back(static_cast<char>(c));
    write(std::string_view(reinterpret_cast<const char*>(&c), 1));
  }
}

DeviceTransfer ConsoleDevice::read(void* buffer, std::uint16_t count) {
  if (pending_.empty()) {
    pending_ = console_.readLine(126) + "\r\n";
    console_.write("\n");
  }
  std::size_t n = std::min<std::size_t>(count, pending_.size());
  if (n) std::memcpy(buffer, pending_.data(), n);
  pending_.erase(0, n);
  return {static_cast<std::uint16_t>(n), 0};
}

DeviceTransfer ConsoleDevice::write(const void* buffer, std::uint16_t count) {
  console_.write(std::string_view(static_cast<const char*>(buffer), count));
  return {count, 0};
}

}  // namespace pc::dos
