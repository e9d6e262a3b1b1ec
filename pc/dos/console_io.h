// DOS's console: characters out through int 29h, keys in through the BIOS (int 16h) with
// the DOS idle interrupt (int 28h) called while DOS waits, and the CON character device.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pc/dos/character_device.h"
#include "pc/machine.h"

namespace pc::dos {

class DosConsole {
 public:
  explicit DosConsole(Machine& machine) : machine_(machine) {}

  void write(std::string_view text);
  bool keyWaiting();
  // One character; an extended key reads as 0 and then its scan code. With `checkBreak`,
  // Ctrl-C echoes "^C", calls int 23h and the wait starts again, as DOS restarts the call.
  std::uint8_t read(bool checkBreak);
  // A line with echo and Backspace, ended by Enter (not stored); Ctrl-C starts it afresh.
  std::string readLine(std::size_t maxCharacters);

  // The default int 29h: the host's text stream and the BIOS teletype (int 10h, AH=0Eh).
  static void outputCharacter(Machine& machine, std::uint8_t c);

 private:
  Machine& machine_;
  std::optional<std::uint8_t> pendingScanCode_;
};

// CON: reads are cooked lines ("...\r\n"), writes go to the screen.
class ConsoleDevice final : public CharacterDevice {
 public:
  explicit ConsoleDevice(DosConsole& console) : console_(console) {}
  std::string name() const override { return "CON"; }
  std::uint16_t informationBits() const override { return 0x03 | 0x10; }
  DeviceTransfer read(void* buffer, std::uint16_t count) override;
  DeviceTransfer write(const void* buffer, std::uint16_t count) override;
  bool isOutput() const override { return false; }

 private:
  DosConsole& console_;
  std::string pending_;
};

}  // namespace pc::dos
