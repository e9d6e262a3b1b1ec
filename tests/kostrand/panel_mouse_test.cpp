// The mixer panel driven by the mouse through int 33h (a stand-in driver): clicks on the
// switches, the OK button and the bars, the halves picked by the column, hover selection,
// and the pointer shown at start and hidden at the end.
#include <gtest/gtest.h>

#include "tests/kostrand/fake_mouse.h"
#include "tests/kostrand/panel_rig.h"

namespace kostrand::test {
namespace {

using pc::SoundBlasterMixer;

constexpr int kLeftButton = 0;
constexpr int kRightButton = 1;

struct MouseRig : PanelRig {
  MouseRig() : PanelRig(true), mouse(machine) {}
  // Moves there, clicks the left button and lets the panel take it; false once it ended.
  bool clickAt(int column, int row) {
    mouse.moveTo(column, row);
    mouse.release(kLeftButton);
    bool running = panel->pass();
    if (running) panel->pass();
    return running;
  }
  FakeMouse mouse;
};

TEST(MixerPanelMouse, PointerPutAndShownAtStartHiddenAtTheEnd) {
  MouseRig rig;
  rig.open();
  EXPECT_EQ(rig.mouse.putX, 6);
  EXPECT_EQ(rig.mouse.putY, 9);
  EXPECT_EQ(rig.mouse.shows, 1);
  for (int i = 0; i < 5; ++i) rig.panel->pass();
  EXPECT_EQ(rig.mouse.shows, 1);  // shown once, not on every pass
  rig.panel->close();
  EXPECT_EQ(rig.mouse.hides, 1);
}

TEST(MixerPanelMouse, ClicksOnTheSwitchesToggleThem) {
  struct Case {
    int row;
    std::uint8_t reg;
    std::uint8_t bit;
  };
  for (Case c : {Case{12, SoundBlasterMixer::kInputControl, 0x20}, Case{13, SoundBlasterMixer::kOutputControl, 0x20},
                 Case{14, SoundBlasterMixer::kOutputControl, 0x02}}) {
    MouseRig rig;
    rig.open();
    const std::uint8_t before = rig.chip->reg(c.reg) & c.bit;
    const std::uint8_t markBefore = rig.character(63, c.row);
    EXPECT_TRUE(rig.clickAt(63, c.row));
    EXPECT_NE(rig.chip->reg(c.reg) & c.bit, before) << c.row;
    EXPECT_NE(rig.character(63, c.row), markBefore);
    EXPECT_TRUE(rig.clickAt(62, c.row));  // the bracket is not the switch
    EXPECT_NE(rig.chip->reg(c.reg) & c.bit, before);
  }
}

TEST(MixerPanelMouse, OkButtonAndRightButtonEndThePanel) {
  for (int column : {64, 67, 71}) {
    MouseRig rig;
    rig.open();
    EXPECT_FALSE(rig.clickAt(column, 18)) << column;
  }
  MouseRig outside;
  outside.open();
  EXPECT_TRUE(outside.clickAt(72, 18));
  EXPECT_TRUE(outside.clickAt(67, 19));

  MouseRig right;
  right.open();
  right.mouse.moveTo(40, 3);
  right.mouse.release(kRightButton);
  EXPECT_FALSE(right.panel->pass());
}

// A click on the upper bar rows raises, on the lower rows lowers; the column picks the halves.
TEST(MixerPanelMouse, ClicksOnTheBarsStepTheLevels) {
  struct Case {
    int column;
    int row;
    std::uint8_t master;  // after the click, from 0x55
    ChannelMode mode;
  };
  for (Case c : {Case{16, 12, 0x75, ChannelMode::left}, Case{19, 14, 0x57, ChannelMode::right},
                 Case{17, 13, 0x77, ChannelMode::both}, Case{18, 16, 0x33, ChannelMode::both},
                 Case{16, 18, 0x35, ChannelMode::left}, Case{19, 15, 0x55, ChannelMode::right},
                 Case{16, 11, 0x55, ChannelMode::left}}) {
    MouseRig rig;
    rig.open();
    rig.poke(SoundBlasterMixer::kMaster, 0x55);
    rig.clickAt(c.column, c.row);
    EXPECT_EQ(rig.chip->reg(SoundBlasterMixer::kMaster), c.master) << c.column << "," << c.row;
    EXPECT_EQ(rig.panel->mode(), c.mode) << c.column << "," << c.row;
  }
}

TEST(MixerPanelMouse, MiddleColumnsOfAnyChannelPickBoth) {
  for (int column : {33, 34, 49, 58}) {
    MouseRig rig;
    rig.open();
    rig.press('L' | 0x2600);
    rig.clickAt(column, 21);
    EXPECT_EQ(rig.panel->mode(), ChannelMode::both) << column;
    EXPECT_EQ(rig.text(9, 22, 6), "middle");
  }
  MouseRig rig;
  rig.open();
  rig.clickAt(40, 21);
  EXPECT_EQ(rig.panel->mode(), ChannelMode::left);
  rig.clickAt(51, 2);
  EXPECT_EQ(rig.panel->mode(), ChannelMode::right);
}

TEST(MixerPanelMouse, HoveringSelectsAChannelWithoutAClick) {
  MouseRig rig;
  rig.open();
  rig.mouse.moveTo(42, 15);
  rig.panel->pass();
  rig.panel->pass();
  EXPECT_EQ(rig.panel->selectedChannel(), 4);
  EXPECT_EQ(rig.attribute(40, 10), 78);
  rig.mouse.moveTo(26, 10);
  rig.panel->pass();
  EXPECT_EQ(rig.panel->selectedChannel(), 2);
  for (auto [column, row] : {std::pair{48, 11}, std::pair{48, 19}, std::pair{44, 15}, std::pair{60, 12}}) {
    rig.mouse.moveTo(column, row);
    rig.panel->pass();
    EXPECT_EQ(rig.panel->selectedChannel(), 2) << column << "," << row;
  }
  // Keys go on working beside the mouse.
  rig.press(0x4D00);
  EXPECT_EQ(rig.panel->selectedChannel(), 3);
}

}  // namespace
}  // namespace kostrand::test
