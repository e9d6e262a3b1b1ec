// From a key typed on the host to int 16h: controller, IRQ 1, the BIOS handler and buffer.
#include <gtest/gtest.h>

#include <vector>

#include "pc/bios_calls.h"
#include "pc/devices/us_layout.h"
#include "tests/pc/test_machine.h"

namespace pc {
namespace {

using testing::fastSettings;
using testing::runUntilKeysRead;

// Each test gets its own standard PC on fast settings; keyboard points at the machine's
// controller, which the tests use to feed keys in from the host side.
class KeyboardTest : public ::testing::Test {
 protected:
  KeyboardTest() : machine(fastSettings()) {
    installStandardPc(machine);
    keyboard = machine.find<KeyboardController>();
  }
  // Puts function in AH, runs int 16h and returns AX. The reads give the scan code in the high
  // byte and the character in the low one, so 0x1E61 is scan code 0x1E with 'a' (0x61).
  std::uint16_t readKey(std::uint8_t function = 0x00) {
    Registers r;
    r.setAh(function);
    machine.interrupt(0x16, r);
    return r.ax;
  }
  // Reads the shift-flag byte from the BIOS data area, which is where the int 9 handler keeps
  // modifier and lock state.
  std::uint8_t shiftFlags() { return machine.memory().read8(bda::kShiftFlags); }

  Machine machine;
  KeyboardController* keyboard = nullptr;
};

TEST_F(KeyboardTest, TypedKeyTravelsThroughPortIrqBufferAndInt16) {
  PortRecorder recorder;
  machine.ports().attachRecorder(&recorder);
  int int9Calls = 0;
  FarPtr bios9 = machine.vector(9);
  // Wraps the BIOS int 9 handler: the new handler counts each call and then chains to the saved
  // vector, so the BIOS still reads and buffers the byte.
  machine.setVector(9, machine.registerHandler([&](Registers& r) {
    ++int9Calls;
    machine.callFar(bios9, r);
  }));
  // Marks when the key is given, so the first port read can be checked to come no earlier than
  // that.
  Ticks typed = machine.now();
  keyboard->tapKey(0x1E);  // 'a'
  runUntilKeysRead(machine);
  EXPECT_EQ(int9Calls, 2);  // make and break
  // Each IRQ 1 read of port 0x60 is recorded: first the make code 0x1E, then the break code 0x9E,
  // which the controller sends at least kByteSpacing later.
  std::vector<PortAccess> reads = recorder.on(0x60);
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[0].value, 0x1E);
  EXPECT_EQ(reads[1].value, 0x9E);
  EXPECT_GE(reads[1].time - reads[0].time, KeyboardController::kByteSpacing);
  EXPECT_GE(reads[0].time, typed);
  // One buffered key takes a word, scan code and character, so tail minus head is 2.
  EXPECT_EQ(machine.memory().read16(bda::kKeyboardTail) - machine.memory().read16(bda::kKeyboardHead), 2);
  EXPECT_EQ(readKey(), 0x1E61);
  // Detached before the local recorder goes out of scope, so the port bus no longer points at it.
  machine.ports().attachRecorder(nullptr);
}

TEST_F(KeyboardTest, WaitingReadAndKeyCheckLetVirtualTimeRun) {
  Ticks start = machine.now();
  EXPECT_FALSE(bios::keyPressed(machine));
  // A key check on an empty buffer does not return at once; it lets virtual time run on to the
  // next event.
  EXPECT_GT(machine.now(), start);  // an empty check waits for the next event
  keyboard->typeText("x");
  // 'x' comes back as scan code 0x2D with character 0x78.
  EXPECT_EQ(bios::readKey(machine), 0x2D78);
  // The BIOS clock kept ticking while the check loop ran.
  start = machine.now();
  // Snapshot of the BIOS tick count, taken so the ticks that arrive while the loop runs can be
  // counted.
  std::uint32_t ticks = machine.memory().read32(bda::kTickCount);
  while (machine.now() - start < seconds(1)) ASSERT_FALSE(bios::keyPressed(machine));
  // One tick per 65536 timer counts of the time the loop took (it can overrun the second by
  // the wait for one event).
  const Ticks tickPeriod = 65536 * kTicksPerPitCount;
  // Elapsed time is given in timer ticks as a fraction. For example, a loop lasting exactly three
  // tick periods gives 3.0, and the count in the data area may then differ from that by at most
  // one.
  const auto elapsedTicks = static_cast<double>(machine.now() - start) / static_cast<double>(tickPeriod);
  EXPECT_NEAR(machine.memory().read32(bda::kTickCount) - ticks, elapsedTicks, 1.0);
}

// Bytes go in raw through sendScanCode, so each case lists every press and every release,
// including E0 and E1 prefix bytes.
TEST_F(KeyboardTest, TranslatesKeysWithShiftStates) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::uint8_t function;
    std::uint16_t expected;
  };
  const Case cases[] = {
      {"a", {0x1E, 0x9E}, 0x00, 0x1E61},
      {"Shift-a", {0x2A, 0x1E, 0x9E, 0xAA}, 0x00, 0x1E41},
      {"Caps Lock a", {0x3A, 0xBA, 0x1E, 0x9E, 0x3A, 0xBA}, 0x00, 0x1E41},
      {"Caps Lock Shift-1", {0x3A, 0xBA, 0x36, 0x02, 0x82, 0xB6, 0x3A, 0xBA}, 0x00, 0x0221},
      {"Ctrl-C", {0x1D, 0x2E, 0xAE, 0x9D}, 0x00, 0x2E03},
      {"Right Ctrl-C", {0xE0, 0x1D, 0x2E, 0xAE, 0xE0, 0x9D}, 0x00, 0x2E03},
      {"Alt-X", {0x38, 0x2D, 0xAD, 0xB8}, 0x00, 0x2D00},
      {"Shift-Tab", {0x2A, 0x0F, 0x8F, 0xAA}, 0x00, 0x0F00},
      {"F1", {0x3B, 0xBB}, 0x00, 0x3B00},
      {"Left-Shift F10", {0x2A, 0x44, 0xC4, 0xAA}, 0x00, 0x5D00},
      {"Ctrl-F10", {0x1D, 0x44, 0xC4, 0x9D}, 0x00, 0x6700},
      {"Esc", {0x01, 0x81}, 0x00, 0x011B},
      {"Enter", {0x1C, 0x9C}, 0x00, 0x1C0D},
      {"keypad 8 (arrow)", {0x48, 0xC8}, 0x00, 0x4800},
      {"Num Lock keypad 8", {0x45, 0xC5, 0x48, 0xC8, 0x45, 0xC5}, 0x00, 0x4838},
      {"grey Up, enhanced", {0xE0, 0x48, 0xE0, 0xC8}, 0x10, 0x48E0},
      {"grey Up, plain", {0xE0, 0x48, 0xE0, 0xC8}, 0x00, 0x4800},
      {"grey Up with fake shift", {0xE0, 0x2A, 0xE0, 0x48, 0xE0, 0xC8, 0xE0, 0xAA}, 0x00, 0x4800},
      {"Ctrl grey Right", {0x1D, 0xE0, 0x4D, 0xE0, 0xCD, 0x9D}, 0x00, 0x7400},
      {"keypad Enter, plain", {0xE0, 0x1C, 0xE0, 0x9C}, 0x00, 0x1C0D},
      {"keypad Enter, enhanced", {0xE0, 0x1C, 0xE0, 0x9C}, 0x10, 0xE00D},
      {"F12, enhanced", {0x58, 0xD8}, 0x10, 0x8600},
      {"F12 is dropped by the plain read", {0x58, 0xD8, 0x1E, 0x9E}, 0x00, 0x1E61},
      {"Pause is swallowed", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, 0x1E, 0x9E}, 0x00, 0x1E61},
  };
  // Each case gets a fresh machine, so shift and lock state cannot carry over from one case to the
  // next.
  for (const Case& c : cases) {
    Machine m(fastSettings());
    installStandardPc(m);
    auto& kb = *m.find<KeyboardController>();
    for (std::uint8_t b : c.bytes) kb.sendScanCode(b);
    runUntilKeysRead(m);
    Registers r;
    r.setAh(c.function);
    m.interrupt(0x16, r);
    EXPECT_EQ(r.ax, c.expected) << c.what;
    // Every case releases its modifiers, so bits 0 to 3 must be clear again. Lock toggles sit in
    // the high nibble and are not checked here.
    EXPECT_EQ(m.memory().read8(bda::kShiftFlags) & 0x0F, 0) << c.what << ": modifiers released";
  }
}

TEST_F(KeyboardTest, ShiftFlagsFollowTheModifierKeys) {
  struct Step {
    std::vector<std::uint8_t> bytes;
    std::uint8_t lowNibble;
  };
  const Step steps[] = {
      {{0x36}, 0x01},        // right Shift
      {{0xB6, 0x2A}, 0x02},  // left Shift alone: the pop-up hot-key state
      {{0x1D}, 0x06},        // plus Ctrl
      {{0x38}, 0x0E},        // plus Alt
      {{0xE0, 0x38, 0xB8}, 0x0E},  // left Alt released while right Alt is still held
      {{0xE0, 0xB8}, 0x06},
      {{0x9D, 0xAA}, 0x00},
  };
  // The steps share one machine, so each expected nibble is the state that builds up over all
  // steps so far.
  for (const Step& s : steps) {
    for (std::uint8_t b : s.bytes) keyboard->sendScanCode(b);
    runUntilKeysRead(machine);
    EXPECT_EQ(shiftFlags() & 0x0F, s.lowNibble);
  }
}

TEST_F(KeyboardTest, LockKeysToggleOnPressOnly) {
  keyboard->tapKey(scan::kCapsLock);
  keyboard->pressKey(scan::kNumLock);
  keyboard->pressKey(scan::kNumLock);  // typematic repeat while held
  keyboard->releaseKey(scan::kNumLock);
  runUntilKeysRead(machine);
  // Caps Lock and Num Lock each end up toggled once. The second Num Lock press came while the key
  // was held, so it did not toggle the state back.
  EXPECT_EQ(shiftFlags() & 0xF0, 0x60);
  Registers r;
  // Function 12h returns the shift byte in AL, the same value as in the data area. In AH, bits
  // 0x60 are clear because neither lock key is still held.
  r.ax = 0x1200;
  machine.interrupt(0x16, r);
  EXPECT_EQ(r.al(), shiftFlags());
  EXPECT_EQ(r.ah() & 0x60, 0);  // neither is held any more
}

TEST_F(KeyboardTest, BufferHoldsFifteenKeysAndDropsTheRest) {
  // Seventeen letters go in, but only the first fifteen fit in the buffer; the last two are
  // dropped.
  keyboard->typeText("abcdefghijklmnopq");
  runUntilKeysRead(machine);
  std::string got;
  while (bios::keyPressed(machine)) got += static_cast<char>(bios::readKey(machine) & 0xFF);
  EXPECT_EQ(got, "abcdefghijklmno");
}

TEST_F(KeyboardTest, StoreKeyServicePutsACodeInTheBuffer) {
  Registers r;
  r.ax = 0x0500;
  // Function 05h stores CX as a key. AL comes back 0, and the next read returns the stored code
  // unchanged.
  r.cx = 0x3B00;
  machine.interrupt(0x16, r);
  EXPECT_EQ(r.al(), 0);
  EXPECT_EQ(readKey(), 0x3B00);
}

TEST_F(KeyboardTest, CtrlBreakCallsInt1BAndEmptiesTheBuffer) {
  int breaks = 0;
  // Int 1Bh is replaced by a counting handler. After Ctrl-Break, "ab" has been flushed and a read
  // returns 0x0000.
  machine.setVector(0x1B, machine.registerHandler([&](Registers&) { ++breaks; }));
  keyboard->typeText("ab");
  keyboard->pressKey(scan::kCtrl);
  keyboard->tapKey(scan::kScrollLock, true);  // Ctrl-Break sends E0 46
  keyboard->releaseKey(scan::kCtrl);
  runUntilKeysRead(machine);
  EXPECT_EQ(breaks, 1);
  EXPECT_EQ(readKey(), 0x0000);
  EXPECT_FALSE(bios::keyPressed(machine));
}

TEST_F(KeyboardTest, TypeTextUsesShiftAndCtrlOfTheUsLayout) {
  keyboard->typeText("A?\x03");
  // A character with no key in the US layout is refused and nothing is queued for it, so the three
  // reads below return only A, ? and Ctrl-C.
  EXPECT_FALSE(keyboard->typeCharacter('\xE9'));
  EXPECT_EQ(readKey(), 0x1E41);
  EXPECT_EQ(readKey(), 0x353F);
  EXPECT_EQ(readKey(), 0x2E03);
}

}  // namespace
}  // namespace pc
