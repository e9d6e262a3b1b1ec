// DOS console input and output over a scripted BIOS keyboard: line input with editing,
// Ctrl-C, the idle interrupt while waiting, and CON as standard output.
#include <deque>

#include "dos_fixture.h"

namespace pc::testing {
namespace {

class ConsoleTest : public DosTest {
 protected:
  ConsoleTest() {
    // A BIOS keyboard with typed keys (AH scan code, AL character) that become ready after
    // some idle calls, shown in the BIOS buffer's head and tail as DOS looks there, and a
    // screen that collects int 29h output.
    machine.setVector(0x16, machine.registerHandler([this](Registers& r) {
      if (r.ah() == 0x01) {
        r.setZero(!ready());
        if (!r.zero()) r.ax = keys.front();
      } else if (r.ah() == 0x00 && !keys.empty()) {
        r.ax = keys.front();
        keys.pop_front();
        publish();
      }
    }));
    previousIdle = machine.vector(0x28);
    machine.setVector(0x28, machine.registerHandler([this](Registers& r) {
      ++idleCalls;
      publish();
      machine.callFar(previousIdle, r);
    }));
    machine.setVector(0x29, machine.registerHandler([this](Registers& r) { screen.push_back(static_cast<char>(r.al())); }));
  }
  void type(const std::string& text) {
    for (char c : text) press(static_cast<std::uint8_t>(c));
  }
  void press(std::uint16_t key) {
    keys.push_back(key);
    publish();
  }
  bool ready() const { return !keys.empty() && idleCalls >= readyAfterIdleCalls; }
  void publish() {
    machine.memory().write16(bda::kKeyboardHead, 0x1E);
    machine.memory().write16(bda::kKeyboardTail, ready() ? 0x20 : 0x1E);
  }

  std::deque<std::uint16_t> keys;
  int idleCalls = 0;
  int readyAfterIdleCalls = 0;
  FarPtr previousIdle;
  std::string screen;
};

TEST_F(ConsoleTest, LineInputEchoesAndEdits) {
  type("DIX\bR\r");
  EXPECT_EQ(dos::readLine(machine), "DIR");
  EXPECT_EQ(screen, "DIX\b \bR\r");
}

TEST_F(ConsoleTest, CtrlCStartsTheLineAgainAfterInt23) {
  int breaks = 0;
  machine.setVector(0x23, machine.registerHandler([&](Registers&) { ++breaks; }));
  type("AB\x03" "CD\r");
  EXPECT_EQ(dos::readLine(machine), "CD");
  EXPECT_EQ(breaks, 1);
  EXPECT_NE(screen.find("^C\r\n"), std::string::npos);
}

TEST_F(ConsoleTest, WaitingForAKeyCallsTheIdleInterruptAndLetsTimePass) {
  readyAfterIdleCalls = 3;
  type("q");
  ASSERT_FALSE(ready());
  Ticks before = machine.now();
  EXPECT_EQ(dos::readCharacter(machine), 'q');
  EXPECT_EQ(idleCalls, 3);
  EXPECT_GT(machine.now(), before);
}

TEST_F(ConsoleTest, ExtendedKeysReadAsZeroThenScanCode) {
  press(0x4400);  // F10
  EXPECT_EQ(dos::readCharacter(machine), 0);
  EXPECT_EQ(dos::readCharacter(machine), 0x44);
}

TEST_F(ConsoleTest, StandardOutputIsTheConsoleAndNoOutputActivity) {
  machine.advanceBy(seconds(1));
  EXPECT_EQ(dos::print(machine, "hello\r\n").value, 7);
  EXPECT_EQ(screen, "hello\r\n");
  EXPECT_EQ(machine.lastOutputActivity(), 0);
  EXPECT_EQ(dos::deviceInfo(machine, 1).value & 0x83, 0x83);
}

TEST_F(ConsoleTest, ReadingStandardInputGivesACookedLine) {
  type("abc\r");
  char buffer[16] = {};
  dos::Result r = dos::read(machine, 0, buffer, 2);
  EXPECT_EQ(r.value, 2);
  EXPECT_EQ(std::string(buffer, 2), "ab");
  r = dos::read(machine, 0, buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, r.value), "c\r\n");
}

}  // namespace
}  // namespace pc::testing
