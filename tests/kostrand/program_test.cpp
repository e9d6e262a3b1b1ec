// KOSTRAND on a whole virtual PC with the key script: the card refusals, a Pro at 0x240, the
// panel as the screen shows it while keys arrive, the screen given back, the pointer only with
// a mouse driver, and the machine left as it was for the next program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/text_capture.h"
#include "host/virtual_pc.h"
#include "formats/writers/mod_writer.h"
#include "pc/bios_calls.h"
#include "pc/devices/pit.h"
#include "pc/devices/sound/sound_blaster_mixer.h"
#include "pcsim/programs.h"

namespace kostrand::test {
namespace {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kostrand_XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct Options {
  pc::SoundCardKind card = pc::SoundCardKind::soundBlasterPro;
  std::uint16_t base = 0x220;
  bool mouse = true;
  std::string keys = "0.2:Esc";
};

std::unique_ptr<host::VirtualPc> boot(const Options& o, const TempFolder& folder) {
  host::PcSetup setup;
  setup.settings.clock = pc::ClockMode::fast;
  setup.settings.sound = "none";
  setup.settings.soundCard = o.card;
  setup.settings.soundBlasterBase = o.base;
  setup.settings.mouse = o.mouse;
  setup.settings.keyScript = o.keys;
  setup.settings.timeoutSeconds = 30;
  setup.dos = pc::DosOptions{"/", folder.path().string()};
  setup.programs = pcsim::registerPrograms;
  std::string error;
  auto machine = host::VirtualPc::boot(std::move(setup), error);
  EXPECT_TRUE(machine) << error;
  return machine;
}

// The panel's rows as text, with the frame and blocks in code page 437.
std::string row(const pc::ScreenSnapshot& s, int row) { return s.lines[static_cast<std::size_t>(row - 1)]; }

TEST(Kostrand, RefusesWithoutASoundBlasterProAt220Or240) {
  struct Case {
    pc::SoundCardKind card;
    std::uint16_t base;
    int exitCode;
  };
  for (Case c : {Case{pc::SoundCardKind::none, 0x220, 1}, Case{pc::SoundCardKind::soundBlaster20, 0x220, 1},
                 Case{pc::SoundCardKind::soundBlasterPro, 0x230, 1}, Case{pc::SoundCardKind::soundBlaster20, 0x240, 1},
                 Case{pc::SoundCardKind::soundBlasterPro, 0x240, 0}, Case{pc::SoundCardKind::soundBlasterPro, 0x220, 0}}) {
    TempFolder folder;
    auto pc = boot(Options{c.card, c.base}, folder);
    EXPECT_EQ(pc->run("KOSTRAND", {}), c.exitCode) << std::hex << c.base;
    const std::vector<std::string> lines = pc->text().lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().rfind("KOSTRAND", 0), 0u);
    if (c.exitCode == 1) {
      EXPECT_EQ(lines.back(), "ERROR: Sound Blaster Pro not found");
      EXPECT_EQ(pc->text().screenTakeOvers(), 0);
    } else {
      EXPECT_EQ(lines.size(), 1u);
      EXPECT_EQ(pc->text().screenTakeOvers(), 1);
    }
  }
}

TEST(Kostrand, AProAt240IsTheOneThePanelChanges) {
  TempFolder folder;
  auto pc = boot(Options{pc::SoundCardKind::soundBlasterPro, 0x240, true, "0.1:l,0.2:Down,0.3:Esc"}, folder);
  EXPECT_EQ(pc->run("KOSTRAND", {}), 0);
  EXPECT_EQ(pc->machine().find<pc::SoundBlasterMixer>()->reg(pc::SoundBlasterMixer::kMaster), 0xDF);
}

// Keys typed at virtual times, and what the screen showed between them.
TEST(Kostrand, KeyScriptDrivesThePanel) {
  TempFolder folder;
  auto pc = boot(Options{pc::SoundCardKind::soundBlasterPro, 0x220, false,
                         "0.1:Left,0.2:Up,0.3:Up,0.4:r,0.5:Down,0.6:Right,0.8:Down,0.9:F,1.0:s,1.1:Esc"},
                 folder);
  for (double t : {0.05, 0.15, 0.35, 0.55, 0.85, 1.05}) pc->screenSnapshots().takeAt(static_cast<pc::Ticks>(t * pc::kTicksPerSecond));
  EXPECT_EQ(pc->run("KOSTRAND", {}), 0);
  const auto& shots = pc->screenSnapshots().taken();
  ASSERT_EQ(shots.size(), 6u);

  // Start: Mast selected, mode both.
  EXPECT_EQ(shots[0].attributes[9][15], 78);
  EXPECT_EQ(row(shots[0], 22).substr(8, 6), "middle");
  EXPECT_EQ(row(shots[0], 20).substr(54, 6), "00  00");
  // Left from Mast selects Line.
  EXPECT_EQ(shots[1].attributes[9][15], 127);
  EXPECT_EQ(shots[1].attributes[9][55], 78);
  // Two Ups on line (level 1, both halves): 3, then 5.
  EXPECT_EQ(row(shots[2], 20).substr(54, 6), "04  04");
  EXPECT_EQ(row(shots[2], 18).substr(55, 4), "\xDB  \xDB");
  EXPECT_EQ(row(shots[2], 16).substr(55, 4), "    ");
  // Mode right, then Down on the right half only.
  EXPECT_EQ(row(shots[3], 22).substr(8, 6), "right ");
  EXPECT_EQ(row(shots[3], 20).substr(54, 6), "04  02");
  // Right: from Line round to Mast; Down on its right half.
  EXPECT_EQ(shots[4].attributes[9][15], 78);
  EXPECT_EQ(row(shots[4], 20).substr(14, 6), "14  12");
  // F: the input filter goes off.
  EXPECT_EQ(row(shots[5], 12).substr(61, 12), "[ ] FilterIN");

  auto* chip = pc->machine().find<pc::SoundBlasterMixer>();
  EXPECT_EQ(chip->reg(pc::SoundBlasterMixer::kLine), 0x53);
  EXPECT_EQ(chip->reg(pc::SoundBlasterMixer::kMaster), 0xFD);
  EXPECT_EQ(chip->reg(pc::SoundBlasterMixer::kInputControl) & 0x20, 0x20);
  EXPECT_EQ(chip->reg(pc::SoundBlasterMixer::kOutputControl) & 0x02, 0x02);

  // After Esc the screen is what it was, the banner line aside.
  const pc::ScreenSnapshot after = pc->screenSnapshots().now();
  EXPECT_EQ(after.text(), "KOSTRAND v2.6 - Sound Blaster Pro mixer");
}

// With a driver the pointer sits at pixel (6, 9), the cell (1, 2), drawn by inverting its
// attribute; with PCSIM_MOUSE=0 the panel runs by keys alone and nothing marks that cell.
TEST(Kostrand, PointerOnlyWithAMouseDriver) {
  std::vector<std::uint8_t> pointerCell;
  for (bool mouse : {true, false}) {
    TempFolder folder;
    auto pc = boot(Options{pc::SoundCardKind::soundBlasterPro, 0x220, mouse, "0.1:Up,0.3:Esc"}, folder);
    pc->screenSnapshots().takeAt(pc::milliseconds(200));
    EXPECT_EQ(pc->run("KOSTRAND", {}), 0);
    const pc::ScreenSnapshot& shot = pc->screenSnapshots().taken().at(0);
    pointerCell.push_back(shot.attributes[1][0]);
    EXPECT_EQ(row(shot, 20).substr(14, 6), "00  00") << mouse;  // Up from 15 wraps to 1
  }
  EXPECT_EQ(pointerCell[1], 0x07);
  EXPECT_NE(pointerCell[0], pointerCell[1]);
}

}  // namespace
}  // namespace kostrand::test

namespace kostrand::test {
namespace {

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The kit KOSTRAND initialised is undone when it ends: the timer vector and rate are the
// BIOS's again, the tick goes on, and the next program gets its keys and plays.
TEST(Kostrand, TheNextProgramFindsTheMachineAsBefore) {
  TempFolder folder;
  writeFile(folder.path() / "tone.mod", formats::writers::loopedToneMod(4));
  auto pc = boot(Options{pc::SoundCardKind::soundBlasterPro, 0x220, true, "0.2:Esc,silent2:Esc"}, folder);
  pc::Machine& m = pc->machine();
  const pc::FarPtr timerVector = m.vector(8);
  const pc::FarPtr keyboardVector = m.vector(9);
  EXPECT_EQ(pc->run("KOSTRAND", {}), 0);
  EXPECT_EQ(m.vector(8), timerVector);
  EXPECT_EQ(m.vector(9), keyboardVector);
  EXPECT_EQ(m.find<pc::Pit>()->reload(0), 65536u);
  const std::uint32_t ticks = pc::bios::tickCount(m);
  m.advanceBy(pc::seconds(1));
  EXPECT_NEAR(static_cast<double>(pc::bios::tickCount(m) - ticks), 18.2, 1.0);

  EXPECT_EQ(pc->run("BRELLIX", {"-d6", "TONE.MOD"}), 0);
  EXPECT_EQ(pc->keysTyped(), 2);
  EXPECT_LT(m.now(), pc::seconds(10));  // ended by the second Esc, not by the timeout
  EXPECT_EQ(m.vector(8), timerVector);
}

// The same through the session shell, as `pcsim kostrand "brellix -d6 tone.mod"` runs it.
TEST(Kostrand, SessionShellRunsKostrandThenBrellix) {
  TempFolder folder;
  writeFile(folder.path() / "tone.mod", formats::writers::loopedToneMod(4));
  auto pc = boot(Options{pc::SoundCardKind::soundBlasterPro, 0x220, true, "0.2:Esc,silent2:Esc"}, folder);
  EXPECT_EQ(pc->run("PCSIM", {"kostrand", "brellix -d6 tone.mod", "exit"}), 0);
  EXPECT_EQ(pc->keysTyped(), 2);
  bool loaded = false;
  for (const std::string& line : pc->text().lines())
    loaded = loaded || line.find("Loading tone.mod.     Playing on SoundBlaster Pro") != std::string::npos;
  EXPECT_TRUE(loaded) << pc->text().all();
}

}  // namespace
}  // namespace kostrand::test

namespace kostrand::test {
namespace {

// Mouse steps of the key script reach the panel through the driver: hover, a switch, a bar,
// and the OK button that ends it.
TEST(Kostrand, MouseStepsDriveThePanel) {
  TempFolder folder;
  auto pc = boot(Options{pc::SoundCardKind::soundBlasterPro, 0x220, true,
                         "0.1:Move 42 15,0.2:Click 63 12,0.4:Click 40 13,0.6:Click 19 17,0.8:Click 67 18"},
                 folder);
  for (double t : {0.15, 0.5, 0.7}) pc->screenSnapshots().takeAt(static_cast<pc::Ticks>(t * pc::kTicksPerSecond));
  EXPECT_EQ(pc->run("KOSTRAND", {}), 0);
  EXPECT_LT(pc->machine().now(), pc::seconds(2));  // the OK button ended it
  const auto& shots = pc->screenSnapshots().taken();
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(shots[0].attributes[9][39], 78);  // CD selected by hovering
  EXPECT_EQ(shots[0].attributes[9][15], 127);
  EXPECT_EQ(row(shots[1], 12).substr(61, 3), "[ ]");  // input filter clicked off
  EXPECT_EQ(row(shots[1], 20).substr(38, 6), "02  02");  // CD raised (both halves, whatever the mode)
  EXPECT_EQ(row(shots[1], 22).substr(8, 6), "left  ");
  EXPECT_EQ(row(shots[2], 22).substr(8, 6), "right ");  // Mast's right bar clicked low
  EXPECT_EQ(row(shots[2], 20).substr(14, 6), "14  12");
  auto* chip = pc->machine().find<pc::SoundBlasterMixer>();
  EXPECT_EQ(chip->reg(pc::SoundBlasterMixer::kCd), 0x33);
  EXPECT_EQ(chip->reg(pc::SoundBlasterMixer::kMaster), 0xFD);
}

}  // namespace
}  // namespace kostrand::test
