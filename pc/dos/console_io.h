// DOS's console: characters out through int 29h, keys in through the BIOS (int 16h) with
// the DOS idle interrupt (int 28h) called while DOS waits, and the CON character device.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "pc/dos/character_device.h"
#include "pc/machine.h"

namespace pc::dos {

class DosConsole {
 public:
  // `currentProgram` gives the PSP of the running program: a pending second key code belongs
  // to the program that read the first one (a pop-up and the program under it each have theirs).
  DosConsole(Machine& machine, std::function<std::uint16_t()> currentProgram)
      : machine_(machine), currentProgram_(std::move(currentProgram)) {}

  void write(std::string_view text);
  bool keyWaiting();
  // A key is waiting in the BIOS buffer (or a second code is pending): looked at without a call.
  bool keyInBuffer() const;
  // One character; an extended key reads as 0 and then its scan code. With `checkBreak`,
  // Ctrl-C echoes "^C", calls int 23h and the wait starts again, as DOS restarts the call.
  std::uint8_t read(bool checkBreak);
  // A line with echo and Backspace, ended by Enter (not stored); Ctrl-C starts it afresh.
  std::string readLine(std::size_t maxCharacters);

  // Forgets what the program with this PSP left pending (it has ended).
  void forgetProgram(std::uint16_t psp) { pendingScanCodes_.erase(psp); }

  // The default int 29h: the host's text stream and the BIOS teletype (int 10h, AH=0Eh).
  static void outputCharacter(Machine& machine, std::uint8_t c);

 private:
  Machine& machine_;
  std::function<std::uint16_t()> currentProgram_;
  std::map<std::uint16_t, std::uint8_t> pendingScanCodes_;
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
