// The mixer panel driven by keys: layout, selection, levels with read-back and wrap, modes,
// switches, and the screen given back at Esc.
#include <gtest/gtest.h>

#include "tests/kostrand/panel_rig.h"

namespace kostrand::test {
namespace {

using pc::SoundBlasterMixer;

// The chip after power-on: master, voice and FM at the top, the other inputs at the bottom,
// both filters on, stereo off.
constexpr const char* kStartScreen =
    "    ╔═══════════════════ SoundBlaster Pro Mixer Control ═══════════════════╗\n"
    "    ║                                                                      ║\n"
    "    ║          Mast    Voic     FM      CD     Micr    Line                ║\n"
    "    ║   max _                                                              ║\n"
    "    ║       _  █  █    █  █    █  █                          [■] FilterIN  ║\n"
    "    ║       _  █  █    █  █    █  █                          [■] FilterOUT ║\n"
    "    ║       _  █  █    █  █    █  █                          [ ] Stereo    ║\n"
    "    ║       _  █  █    █  █    █  █                                        ║\n"
    "    ║       _  █  █    █  █    █  █                                        ║\n"
    "    ║       _  █  █    █  █    █  █                                        ║\n"
    "    ║       _  █  █    █  █    █  █                              [OK]  ▄   ║\n"
    "    ║   min                                                     ▀▀▀▀▀▀▀▀   ║\n"
    "    ║         14  14  14  14  14  14  00  00  01  01  00  00               ║\n"
    "    ║                                                                      ║\n"
    "    ║   middle                                                      v2.6   ║\n"
    "    ╚══════════════════════════════════════════════════════════════════════╝\n";

// The window fills rows 8 to 23 with its frame at columns 5 and 76, and every other row stays
// blank. Each attribute byte holds background in its high nibble and foreground in its low nibble,
// so 127, 126 and 116 share the window's background and differ only in foreground.
TEST(MixerPanel, LayoutAndAttributesAtStart) {
  PanelRig rig;
  rig.open();
  EXPECT_EQ(rig.screen(8, 23), kStartScreen);
  EXPECT_EQ(rig.screen(24, 25), "\n\n");
  EXPECT_EQ(rig.screen(1, 7), "\n\n\n\n\n\n\n");

  EXPECT_EQ(rig.attribute(5, 8), 127);    // frame
  EXPECT_EQ(rig.attribute(25, 8), 127);   // title
  EXPECT_EQ(rig.attribute(60, 16), 127);  // inside
  for (int column = 16; column <= 19; ++column) EXPECT_EQ(rig.attribute(column, 10), 78);  // selected label
  EXPECT_EQ(rig.attribute(24, 10), 127);
  EXPECT_EQ(rig.attribute(13, 11), 127);  // the scale's "_"
  EXPECT_EQ(rig.attribute(9, 11), 126);   // "max"
  EXPECT_EQ(rig.attribute(9, 19), 126);   // "min"
  EXPECT_EQ(rig.attribute(15, 20), 126);  // values
  EXPECT_EQ(rig.attribute(62, 12), 126);  // "[ ] FilterIN"
  EXPECT_EQ(rig.attribute(63, 12), 116);  // the switch mark
  EXPECT_EQ(rig.attribute(9, 22), 116);   // mode text
  EXPECT_EQ(rig.attribute(69, 22), 116);  // version
  // Bar colours run 26 to 31, one per channel. Each is checked at the bottom cell of the left bar
  // (row 18) and the top cell of the right bar (row 12). CD, Micr and Line have blank bars at
  // start, so this shows the colour is set even on empty cells.
  for (int channel = 1; channel <= 6; ++channel) {
    const int x = MixerPanel::barColumn(channel);
    EXPECT_EQ(rig.attribute(x, 18), 25 + channel);
    EXPECT_EQ(rig.attribute(x + 3, 12), 25 + channel);
  }
  for (int column = 64; column <= 71; ++column) EXPECT_EQ(rig.attribute(column, 18), 79);  // button
  // The button's shadow is one column right and one row down, at column 72 and on row 19 from
  // column 65.
  EXPECT_EQ(rig.attribute(72, 18), 0x70);  // its shadow: window background, black foreground
  EXPECT_EQ(rig.attribute(65, 19), 0x70);
  // The window's shadow is two columns right and one row down of the frame: row 24 from column 7
  // to 78, and column 77 from row 9.
  for (int column = 7; column <= 78; ++column) EXPECT_EQ(rig.attribute(column, 24), 7);  // window shadow
  EXPECT_EQ(rig.attribute(77, 9), 7);
}

// Labels sit on row 10 at column 16 + 8 × (channel − 1), so Mast is at 16, CD at 40 and Line at
// 56.
TEST(MixerPanel, ArrowsSelectChannelsAndWrapAtBothEnds) {
  PanelRig rig;
  rig.open();
  rig.press(kLeft);
  EXPECT_EQ(rig.panel->selectedChannel(), 6);
  EXPECT_EQ(rig.attribute(56, 10), 78);
  EXPECT_EQ(rig.attribute(16, 10), 127);
  rig.press(kRight);
  EXPECT_EQ(rig.panel->selectedChannel(), 1);
  for (int i = 0; i < 3; ++i) rig.press(kRight);
  EXPECT_EQ(rig.panel->selectedChannel(), 4);
  EXPECT_EQ(rig.attribute(40, 10), 78);
}

// Up writes v + 2 and Down v - 3 on the odd level read back; the low four bits wrap.
TEST(MixerPanel, UpAndDownStepTheLevelAndWrap) {
  struct Case {
    std::uint8_t start;  // the master register's left half
    std::uint16_t key;
    std::uint8_t leftAfter;
  };
  // Worked through the rule: 15 Up gives 17, which wraps to 1. 1 Down gives −2, which wraps to 14
  // and reads back 15. 9 Down writes 6, which reads back 7. 13 Up lands on 15 exactly.
  for (Case c : {Case{15, kUp, 1}, Case{1, kDown, 15}, Case{9, kUp, 11}, Case{9, kDown, 7}, Case{13, kUp, 15}}) {
    PanelRig rig;
    rig.open();
    // Starting level goes in the high nibble and 5 in the low nibble, so a change to the right
    // half would show at the check below.
    rig.poke(SoundBlasterMixer::kMaster, static_cast<std::uint8_t>(c.start << 4 | 0x05));
    // Left mode, so the step touches the high nibble only.
    rig.press(letter('l'));
    rig.press(c.key);
    EXPECT_EQ(rig.chip->reg(SoundBlasterMixer::kMaster) >> 4, c.leftAfter) << int(c.start) << " " << c.key;
    EXPECT_EQ(rig.chip->reg(SoundBlasterMixer::kMaster) & 0x0F, 5);  // the right half stays
  }
}

TEST(MixerPanel, LevelValueAndBar) {
  struct Case {
    std::uint8_t level;
    const char* value;
    int cells;
  };
  // Value shown is the level minus one, and the bar has (level − 1) / 2 cells. For example, 9
  // shows "08" with 4 cells, and 5 shows "04" with 2 cells.
  for (Case c : {Case{9, "08", 4}, Case{15, "14", 7}, Case{1, "00", 0}, Case{5, "04", 2}}) {
    PanelRig rig;
    rig.open();
    rig.poke(SoundBlasterMixer::kVoice, static_cast<std::uint8_t>(c.level << 4 | 0x0F));
    // A poke goes straight to the chip, so a pass is needed before the panel redraws from the
    // registers it reads.
    rig.panel->pass();
    EXPECT_EQ(rig.text(23, 20, 2), c.value);  // voice: left bar column 24, value from column 23
    EXPECT_EQ(rig.text(27, 20, 2), "14");
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(rig.character(24, 18 - i), i < c.cells ? 0xDB : ' ') << int(c.level) << " row " << 18 - i;
      EXPECT_EQ(rig.character(27, 18 - i), 0xDB);
    }
  }
}

// In mode both a get reads the mean of the halves and the set writes both.
TEST(MixerPanel, ModeBothMakesDifferentHalvesEqual) {
  PanelRig rig;
  rig.open();
  // Halves are 15 and 1, whose mean is 8. Up writes 10 to both halves, each reads back 11 (0xBB),
  // and both are shown as "10".
  rig.poke(SoundBlasterMixer::kMaster, 0xF1);
  rig.press(letter('m'));
  rig.press(kUp);
  EXPECT_EQ(rig.chip->reg(SoundBlasterMixer::kMaster), 0xBB);
  EXPECT_EQ(rig.text(15, 20, 2), "10");
  EXPECT_EQ(rig.text(19, 20, 2), "10");
}

TEST(MixerPanel, ModeKeysChangeTheModeText) {
  PanelRig rig;
  rig.open();
  EXPECT_EQ(rig.text(9, 22, 6), "middle");
  struct Case {
    char key;
    const char* text;
    ChannelMode mode;
  };
  for (Case c : {Case{'L', "left  ", ChannelMode::left}, Case{'r', "right ", ChannelMode::right},
                 Case{'M', "middle", ChannelMode::both}, Case{'l', "left  ", ChannelMode::left}}) {
    rig.press(letter(c.key));
    EXPECT_EQ(rig.text(9, 22, 6), c.text) << c.key;
    EXPECT_EQ(rig.panel->mode(), c.mode);
  }
  // Right mode: Down changes the right half only.
  rig.press(letter('R'));
  // Master starts at 0xFF. Down on the right half writes 15 − 3 = 12, which reads back 13, giving
  // 0xFD.
  rig.press(kDown);
  EXPECT_EQ(rig.chip->reg(SoundBlasterMixer::kMaster), 0xFD);
}

TEST(MixerPanel, CdAndMicrophoneIgnoreTheMode) {
  PanelRig rig;
  rig.open();
  // CD starts at level 1. In left mode Up still writes 3 into both halves (0x33), and both show
  // "02".
  for (int i = 0; i < 3; ++i) rig.press(kRight);  // CD
  rig.press(letter('L'));
  rig.press(kUp);
  EXPECT_EQ(rig.chip->reg(SoundBlasterMixer::kCd), 0x33);
  EXPECT_EQ(rig.text(39, 20, 2), "02");
  EXPECT_EQ(rig.text(43, 20, 2), "02");
  rig.press(kRight);  // microphone: get 2, Up writes 4, halved to 2, read back (3 AND 0x0F) x 2 = 6
  rig.press(kUp);
  EXPECT_EQ(rig.chip->reg(SoundBlasterMixer::kMicrophone), 0x03);
  EXPECT_EQ(rig.text(47, 20, 2), "05");
  EXPECT_EQ(rig.text(51, 20, 2), "05");
}

TEST(MixerPanel, SwitchKeysToggleInEitherCase) {
  struct Case {
    char key;
    std::uint8_t reg;
    std::uint8_t bit;
    int row;
  };
  // Filter marks show ■ when bit 0x20 is clear and the stereo mark when bit 0x02 is set. The test
  // therefore compares against the state before the key rather than a fixed value.
  for (Case c : {Case{'F', SoundBlasterMixer::kInputControl, 0x20, 12}, Case{'f', SoundBlasterMixer::kInputControl, 0x20, 12},
                 Case{'G', SoundBlasterMixer::kOutputControl, 0x20, 13}, Case{'g', SoundBlasterMixer::kOutputControl, 0x20, 13},
                 Case{'S', SoundBlasterMixer::kOutputControl, 0x02, 14}, Case{'s', SoundBlasterMixer::kOutputControl, 0x02, 14}}) {
    // A fresh rig for each case, so every toggle starts from the power-on registers.
    PanelRig rig;
    rig.open();
    const bool before = (rig.chip->reg(c.reg) & c.bit) != 0;
    const std::uint8_t markBefore = rig.character(63, c.row);
    rig.press(letter(c.key));
    EXPECT_NE((rig.chip->reg(c.reg) & c.bit) != 0, before) << c.key;
    EXPECT_NE(rig.character(63, c.row), markBefore) << c.key;
    // Second press of the same key must restore both the bit and the mark.
    rig.press(letter(c.key));
    EXPECT_EQ((rig.chip->reg(c.reg) & c.bit) != 0, before) << c.key;
    EXPECT_EQ(rig.character(63, c.row), markBefore) << c.key;
  }
}

TEST(MixerPanel, ThePanelShowsChangesMadeByOthers) {
  PanelRig rig;
  rig.open();
  // 0x95 is level 9 left and 5 right, shown as "08  04".
  rig.poke(SoundBlasterMixer::kLine, 0x95);
  // Writing 0x02 sets stereo and leaves bit 0x20 clear, so both the stereo row and the FilterOUT
  // row show ■.
  rig.poke(SoundBlasterMixer::kOutputControl, 0x02);
  rig.panel->pass();
  EXPECT_EQ(rig.text(55, 20, 6), "08  04");
  EXPECT_EQ(rig.character(63, 14), 0xFE);
  EXPECT_EQ(rig.character(63, 13), 0xFE);
}

TEST(MixerPanel, EscEndsAndTheScreenIsGivenBack) {
  PanelRig rig;
  // Each cell gets its own character and attribute, so a restore that shifted or dropped any cell
  // would not match.
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c)
      rig.video->putCell(c, r, pc::ScreenCell{static_cast<std::uint8_t>('a' + (r + c) % 26), static_cast<std::uint8_t>(r * 9 + c)}, 0);
  std::vector<std::string> rowsBefore;
  std::vector<std::vector<std::uint8_t>> attributesBefore;
  for (int r = 0; r < 25; ++r) {
    rowsBefore.push_back(rig.video->rowText(r));
    attributesBefore.push_back(rig.video->rowAttributes(r));
  }
  rig.open();
  // Up is taken while the panel keeps running. Esc makes the pass report the end, and only close
  // puts the saved screen back.
  EXPECT_TRUE(rig.press(kUp));
  EXPECT_FALSE(rig.press(kEsc));
  rig.panel->close();
  for (int r = 0; r < 25; ++r) {
    EXPECT_EQ(rig.video->rowText(r), rowsBefore[r]) << r;
    EXPECT_EQ(rig.video->rowAttributes(r), attributesBefore[r]) << r;
  }
}

TEST(MixerPanel, OtherKeysChangeNothing) {
  PanelRig rig;
  rig.open();
  const std::string before = rig.screen();
  // Every key is taken without ending the panel, and the whole screen must stay exactly as it was.
  for (std::uint16_t key : {letter('x'), static_cast<std::uint16_t>(0x3B00), static_cast<std::uint16_t>(0x1C0D), letter(' ')})
    EXPECT_TRUE(rig.press(key));
  EXPECT_EQ(rig.screen(), before);
}

}  // namespace
}  // namespace kostrand::test
