// The mouse driver: presence behind int 33h, positions in text-mode pixels, press and release
// counts, the text pointer in video memory, ranges, the mouse interrupt and what calls cost.
#include <gtest/gtest.h>

#include <vector>

#include "pc/mouse/mouse_driver.h"
#include "pc/mouse_calls.h"
#include "tests/pc/test_machine.h"

namespace pc {
namespace {

using testing::fastSettings;

class MouseTest : public ::testing::Test {
 protected:
  MouseTest() : machine(fastSettings()) {
    installStandardPc(machine);
    driver = machine.find<MouseDriver>();
    video = machine.find<TextVideo>();
  }
  // The host moves the mouse; the driver takes the report at its next interrupt.
  void report(int column, int row, std::uint8_t buttons = 0) {
    driver->report(column, row, buttons);
    machine.advanceBy(microseconds(10));
  }
  ScreenCell cellAt(int column, int row) { return video->cell(column, row, 0); }
  void fillScreen() {
    for (int row = 0; row < TextVideo::kRows; ++row)
      for (int x = 0; x < TextVideo::kColumns; ++x)
        video->putCell(x, row, ScreenCell{static_cast<std::uint8_t>('a' + (x + row) % 26), static_cast<std::uint8_t>(0x10 + x % 7)}, 0);
  }
  std::vector<std::uint8_t> screenBytes() {
    const std::uint8_t* base = machine.memory().data(0xB8000);
    return std::vector<std::uint8_t>(base, base + 4000);
  }

  Machine machine;
  MouseDriver* driver = nullptr;
  TextVideo* video = nullptr;
};

TEST(MousePresence, EmptyVectorIsAnIretUnlessTheSettingsAskForAMouse) {
  Settings without = fastSettings();
  without.mouse = false;
  Machine bare(without);
  installStandardPc(bare);
  EXPECT_EQ(bare.find<MouseDriver>(), nullptr);
  EXPECT_EQ(bare.vector(0x33), Machine::kIretStub);
  EXPECT_EQ(bare.memory().read8(Machine::kIretStub), 0xCF);
  EXPECT_FALSE(mouse::driverPresent(bare));
  EXPECT_FALSE(mouse::reset(bare).installed);  // the call reaches the iret: AX stays 0

  Machine with(fastSettings());
  installStandardPc(with);
  EXPECT_TRUE(mouse::driverPresent(with));
  mouse::ResetResult status = mouse::reset(with);
  EXPECT_TRUE(status.installed);
  EXPECT_EQ(status.buttons, 3);
}

TEST_F(MouseTest, ResetCentresTheMouseInTextPixelsAndHostCellsBecomePixels) {
  mouse::reset(machine);
  mouse::State centre = mouse::position(machine);
  EXPECT_EQ(centre.x, 320);
  EXPECT_EQ(centre.y, 96);
  report(41, 14, MouseDriver::kRight);
  mouse::State moved = mouse::position(machine);
  EXPECT_EQ(moved.x, 41 * 8);
  EXPECT_EQ(moved.y, 14 * 8);
  EXPECT_EQ(moved.buttons, MouseDriver::kRight);
  // Cells beyond the screen stop at its edge.
  report(200, 90);
  EXPECT_EQ(mouse::position(machine).x, 632);
  EXPECT_EQ(mouse::position(machine).y, 192);
}

TEST_F(MouseTest, ReleaseAndPressCountsAreReportedOnceEach) {
  mouse::reset(machine);
  report(10, 5, MouseDriver::kLeft);
  report(12, 6, 0);
  report(20, 7, MouseDriver::kLeft);
  report(22, 8, 0);
  report(30, 9, MouseDriver::kRight);
  mouse::ButtonInfo left = mouse::releaseInfo(machine, 0);
  EXPECT_EQ(left.count, 2);
  EXPECT_EQ(left.x, 22 * 8);  // where the last release happened
  EXPECT_EQ(left.y, 8 * 8);
  EXPECT_EQ(left.buttons, MouseDriver::kRight);
  EXPECT_EQ(mouse::releaseInfo(machine, 0).count, 0);  // the call reset the count
  EXPECT_EQ(mouse::releaseInfo(machine, 1).count, 0);  // the right button is still down
  mouse::ButtonInfo presses = mouse::pressInfo(machine, 0);
  EXPECT_EQ(presses.count, 2);
  EXPECT_EQ(presses.x, 20 * 8);
  EXPECT_EQ(mouse::pressInfo(machine, 1).count, 1);
  EXPECT_EQ(mouse::pressInfo(machine, 0).count, 0);
  report(30, 9, 0);
  EXPECT_EQ(mouse::releaseInfo(machine, 1).count, 1);
  // A reset clears what was counted.
  report(31, 9, MouseDriver::kMiddle);
  report(31, 9, 0);
  mouse::reset(machine);
  EXPECT_EQ(mouse::releaseInfo(machine, 2).count, 0);
}

TEST_F(MouseTest, ClicksQueuedBeforeTheDriverRunsKeepTheirPlaces) {
  mouse::reset(machine);
  InterruptGuard cli(machine);
  driver->report(3, 3, MouseDriver::kLeft);
  driver->report(4, 3, MouseDriver::kLeft);  // a drag: merges with nothing before the press
  driver->report(5, 3, 0);
  driver->report(6, 4, 0);
  driver->report(7, 4, 0);
  machine.advanceBy(milliseconds(1));
  EXPECT_EQ(driver->x(), 320);  // interrupts are off: the reports wait
  machine.sti();
  EXPECT_EQ(driver->x(), 7 * 8);
  mouse::ButtonInfo press = mouse::pressInfo(machine, 0);
  mouse::ButtonInfo release = mouse::releaseInfo(machine, 0);
  EXPECT_EQ(press.count, 1);
  EXPECT_EQ(press.x, 3 * 8);
  EXPECT_EQ(release.count, 1);
  EXPECT_EQ(release.x, 5 * 8);
}

TEST_F(MouseTest, PointerInvertsItsCellAndGivesItBack) {
  fillScreen();
  const std::vector<std::uint8_t> before = screenBytes();
  mouse::reset(machine);
  mouse::setPosition(machine, 6, 9);  // snapped to the cell's corner: column 0, row 1
  EXPECT_EQ(mouse::position(machine).x, 0);
  EXPECT_EQ(mouse::position(machine).y, 8);
  EXPECT_EQ(screenBytes(), before);  // hidden after a reset
  const ScreenCell under = cellAt(0, 1);
  mouse::showPointer(machine);
  EXPECT_EQ(cellAt(0, 1).character, under.character);
  EXPECT_EQ(cellAt(0, 1).attribute, (under.attribute & 0x77) ^ 0x77);
  mouse::showPointer(machine);  // shown already: one hide is enough
  report(40, 20);
  EXPECT_EQ(cellAt(0, 1), under);
  EXPECT_EQ(cellAt(40, 20).attribute, (before[(20 * 80 + 40) * 2 + 1] & 0x77) ^ 0x77);
  mouse::hidePointer(machine);
  EXPECT_EQ(screenBytes(), before);
  // Hides nest: two hides need two shows.
  mouse::hidePointer(machine);
  mouse::showPointer(machine);
  EXPECT_EQ(screenBytes(), before);
  mouse::showPointer(machine);
  EXPECT_NE(screenBytes(), before);
  // Other masks: a block character in bright white on red.
  mouse::setTextPointer(machine, 0x0000, 0x4FDB);
  EXPECT_EQ(cellAt(40, 20), (ScreenCell{0xDB, 0x4F}));
  mouse::hidePointer(machine);
  EXPECT_EQ(screenBytes(), before);
}

TEST_F(MouseTest, APanelRedrawnUnderThePointerGetsThePointerBackAndKeepsItsCells) {
  fillScreen();
  mouse::reset(machine);
  report(10, 10);
  mouse::showPointer(machine);
  // The program writes over the pointer's cell, as a panel redrawn every pass does.
  video->putCell(10, 10, ScreenCell{'Z', 0x1E}, 0);
  mouse::position(machine);  // any call lets the driver notice
  EXPECT_EQ(cellAt(10, 10), (ScreenCell{'Z', (0x1E & 0x77) ^ 0x77}));
  mouse::hidePointer(machine);
  EXPECT_EQ(cellAt(10, 10), (ScreenCell{'Z', 0x1E}));
  // Written over and then hidden without a call between: what the program wrote stays.
  mouse::showPointer(machine);
  video->putCell(10, 10, ScreenCell{'Y', 0x2E}, 0);
  mouse::hidePointer(machine);
  EXPECT_EQ(cellAt(10, 10), (ScreenCell{'Y', 0x2E}));
}

TEST_F(MouseTest, RangesHoldThePointer) {
  mouse::reset(machine);
  mouse::setHorizontalRange(machine, 200, 100);  // given the wrong way round
  mouse::setVerticalRange(machine, 16, 40);
  EXPECT_EQ(mouse::position(machine).x, 200);
  EXPECT_EQ(mouse::position(machine).y, 40);
  report(0, 0);
  EXPECT_EQ(mouse::position(machine).x, 96);  // 100 snapped to its cell
  EXPECT_EQ(mouse::position(machine).y, 16);
  mouse::reset(machine);
  report(79, 24);
  EXPECT_EQ(mouse::position(machine).x, 632);
}

TEST_F(MouseTest, ShowingThePointerWithoutAResetClaimsTheMouseToo) {
  std::vector<bool> told;
  driver->setClaimListener([&told](bool claimed) { told.push_back(claimed); });
  mouse::showPointer(machine);
  EXPECT_TRUE(driver->claimed());
  driver->programEnded();
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

TEST_F(MouseTest, ResetClaimsTheMouseUntilTheProgramEnds) {
  std::vector<bool> told;
  driver->setClaimListener([&told](bool claimed) { told.push_back(claimed); });
  fillScreen();
  const std::vector<std::uint8_t> before = screenBytes();
  EXPECT_FALSE(driver->claimed());
  mouse::reset(machine);
  mouse::showPointer(machine);
  mouse::reset(machine);
  mouse::showPointer(machine);
  driver->programEnded();
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
  EXPECT_FALSE(driver->pointerShown());
  EXPECT_EQ(screenBytes(), before);
}

TEST_F(MouseTest, EventHandlerHearsTheConditionsItAskedFor) {
  std::vector<Registers> calls;
  FarPtr handler = machine.registerHandler([&calls](Registers& r) { calls.push_back(r); });
  mouse::reset(machine);
  Registers r;
  r.ax = 0x000C;
  r.cx = 0x0004;  // left button released
  r.es = handler.segment;
  r.dx = handler.offset;
  machine.interrupt(0x33, r);
  report(5, 6, MouseDriver::kLeft);
  report(7, 8, MouseDriver::kLeft);
  report(7, 8, 0);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].ax, 0x0004);
  EXPECT_EQ(calls[0].cx, 7 * 8);
  EXPECT_EQ(calls[0].dx, 8 * 8);
}

TEST_F(MouseTest, CallsCostVirtualTime) {
  mouse::reset(machine);
  Ticks start = machine.now();
  for (int i = 0; i < 100; ++i) mouse::position(machine);
  EXPECT_GE(machine.now() - start, 100 * microseconds(20));
}

}  // namespace
}  // namespace pc
