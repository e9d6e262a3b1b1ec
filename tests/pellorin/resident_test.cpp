// PELLORIN on a virtual PC: installation and its refusals, the multiplex answer, the hot key
// and its shift rule, pop-ups at safe moments only (a beep otherwise), the panel's keys, and
// the program underneath getting its screen and DOS state back.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pc/bios_calls.h"
#include "pc/devices/keyboard_controller.h"
#include "pc/devices/sound/sound_blaster_mixer.h"
#include "pc/devices/text_video.h"
#include "pc/devices/us_layout.h"
#include "pc/dos/kernel.h"
#include "pc/dos_calls.h"
#include "pc/standard_pc.h"
#include "pellorin/pellorin_program.h"

namespace pellorin {
namespace {

using pc::milliseconds;
using pc::Ticks;

// Reads characters through DOS (which calls the idle interrupt while it waits) until 'q'.
class DosPrompt final : public pc::Program {
 public:
  // DOS function 08h (AH=8) reads one character without echo; each one, the 0 before an extended
  // code included, is kept for the tests.
  explicit DosPrompt(std::vector<std::uint8_t>& read) : read_(read) {}
  int run(pc::Machine& machine, const std::vector<std::string>&) override {
    pc::dos::print(machine, "C:\\>");
    for (;;) {
      pc::Registers r;
      r.ax = 0x0800;
      machine.interrupt(0x21, r);
      read_.push_back(r.al());
      if (r.al() == 'q') return 0;
    }
  }

 private:
  std::vector<std::uint8_t>& read_;
};

// Runs `body` once, then polls the BIOS keyboard until 'q' (as a player's main loop does).
class Busy final : public pc::Program {
 public:
  explicit Busy(std::function<void(pc::Machine&)> body) : body_(std::move(body)) {}
  int run(pc::Machine& machine, const std::vector<std::string>&) override {
    body_(machine);
    // Only the low byte, the character, is compared, so extended keys with character 0 keep the
    // loop going.
    while ((pc::bios::readKey(machine) & 0xFF) != 'q') {
    }
    return 0;
  }

 private:
  std::function<void(pc::Machine&)> body_;
};

class PellorinMachine : public ::testing::Test {
 protected:
  // A derived fixture can pass other settings, as the sound-card test does, before the standard PC
  // is built on them.
  explicit PellorinMachine(pc::Settings settings = fastSettings()) : machine(settings) {
    pc::installStandardPc(machine);
    dos = &pc::installDos(machine);
    keyboard = machine.find<pc::KeyboardController>();
    video = machine.find<pc::TextVideo>();
    auto& registry = pc::programRegistry(machine);
    // The factory keeps a raw pointer to the program it makes, so tests can look at its resident
    // state after installing.
    registry.add("PELLORIN", [this] {
      auto program = std::make_unique<Pellorin>();
      pellorin = program.get();
      return program;
    });
    registry.add("PROMPT", [this] { return std::make_unique<DosPrompt>(promptRead); });
    // The body is copied when DOS creates the program, at run("BUSY"), so a test sets busyBody
    // before that call.
    registry.add("BUSY", [this] { return std::make_unique<Busy>(busyBody); });
    // Port accesses from here on are recorded; beeps() and the speaker-gate check read the list.
    machine.ports().attachRecorder(&ports);
  }

  static pc::Settings fastSettings() {
    pc::Settings s;
    s.clock = pc::ClockMode::fast;
    s.sound = "none";
    return s;
  }

  // The program's name is also its only argument.
  pc::DosKernel::ExecResult run(const std::string& name) { return dos->execute(name, {name}); }

  // Does `action` at `when` of virtual time.
  void at(Ticks when, std::function<void()> action) {
    // Events stay alive in `events` until the fixture ends; they fire as virtual time passes
    // inside a later run().
    auto event = std::make_unique<pc::Event>(machine.events(), std::move(action));
    event->scheduleAt(when);
    events.push_back(std::move(event));
  }
  void tap(Ticks when, std::uint8_t scanCode) { at(when, [this, scanCode] { keyboard->tapKey(scanCode); }); }
  void type(Ticks when, char character) { at(when, [this, character] { keyboard->typeCharacter(character); }); }
  // F10 with `modifiers` held around it.
  void hotKey(Ticks when, std::vector<std::uint8_t> modifiers = {pc::scan::kLeftShift}) {
    at(when, [this, modifiers] {
      for (std::uint8_t m : modifiers) keyboard->pressKey(m);
      keyboard->tapKey(pc::scan::kF10);
      // Modifiers come up in reverse order of going down.
      for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) keyboard->releaseKey(*m);
    });
  }
  // The shown screen at `when`, as text.
  void snapshot(Ticks when, std::string& into) {
    at(when, [this, &into] { into = video->screenText(); });
  }
  std::vector<std::uint8_t> videoMemory() {
    std::vector<std::uint8_t> bytes(4000);
    // 4000 bytes are the 80x25 colour text cells, character and attribute each, from segment
    // B800h.
    for (std::uint32_t i = 0; i < bytes.size(); ++i) bytes[i] = machine.memory().read8(0xB8000 + i);
    return bytes;
  }
  std::uint8_t mixerRegister(std::uint8_t index) const { return machine.find<pc::SoundBlasterMixer>()->reg(index); }
  // The 100 Hz hot-key refusal beeps: the speaker gate switched on with channel 2 at 100 Hz.
  int beeps() const {
    int count = 0;
    const auto& all = ports.accesses();
    for (std::size_t i = 0; i + 2 < all.size(); ++i) {
      // Timer channel 2 takes its divisor low byte then high: 0x2E9B is 11931, and 1193182 Hz /
      // 11931 is about 100 Hz.
      if (all[i].write && all[i].port == 0x42 && all[i].value == 0x9B && all[i + 1].port == 0x42 && all[i + 1].value == 0x2E)
        ++count;
    }
    return count;
  }
  void install() {
    pc::DosKernel::ExecResult result = run("PELLORIN");
    ASSERT_EQ(result.exitCode, 0);
    ASSERT_TRUE(result.stayedResident);
  }

  pc::Machine machine;
  pc::DosKernel* dos = nullptr;
  pc::KeyboardController* keyboard = nullptr;
  pc::TextVideo* video = nullptr;
  pc::PortRecorder ports;
  Pellorin* pellorin = nullptr;
  std::vector<std::uint8_t> promptRead;
  std::function<void(pc::Machine&)> busyBody = [](pc::Machine&) {};
  std::vector<std::unique_ptr<pc::Event>> events;
};

// The panel counts as shown when this text is anywhere on the screen.
bool panelShown(const std::string& screen) { return screen.find("Qorvix") != std::string::npos; }

TEST_F(PellorinMachine, InstallsOnceAndAnswersTheMultiplexCheck) {
  install();
  EXPECT_NE(video->screenText().find("Pellorin is installed. Press Left-Shift and F10 to use it"), std::string::npos);
  pc::FarPtr multiplex = machine.vector(0x2F);

  pc::DosKernel::ExecResult second = run("PELLORIN");
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_FALSE(second.stayedResident);
  EXPECT_NE(video->screenText().find("PELLORIN already installed, or interrupt $2F busy"), std::string::npos);
  EXPECT_EQ(machine.vector(0x2F), multiplex);  // nothing more resident

  struct Case {
    std::uint16_t ax, expected;
  };
  // Function F5h with AL=00h answers FFh; another F5h subfunction, and another multiplex number,
  // come back as they went in.
  for (Case c : {Case{0xF500, 0xF5FF}, Case{0xF507, 0xF507}, Case{0xF400, 0xF400}}) {
    pc::Registers r;
    r.ax = c.ax;
    machine.interrupt(0x2F, r);
    EXPECT_EQ(r.ax, c.expected) << std::hex << c.ax;
  }
}

TEST_F(PellorinMachine, RefusesWhenTheMultiplexNumberAnswers) {
  for (std::uint8_t answer : {0x01, 0xFF, 0x42}) {
    pc::FarPtr previous = machine.vector(0x2F);
    // Any nonzero answer to the F5h check makes PELLORIN refuse; 01h and 42h count as much as FFh.
    pc::FarPtr squatter = machine.registerHandler([&](pc::Registers& r) {
      if (r.ah() == 0xF5) r.setAl(answer);
    });
    machine.setVector(0x2F, squatter);
    pc::DosKernel::ExecResult result = run("PELLORIN");
    EXPECT_EQ(result.exitCode, 0) << int(answer);
    EXPECT_FALSE(result.stayedResident) << int(answer);
    EXPECT_EQ(machine.vector(0x2F), squatter);
    EXPECT_EQ(machine.vector(0x09), pc::dos::getVector(machine, 0x09));
    // Putting the old handler back lets each answer start from the same state.
    machine.setVector(0x2F, previous);
  }
  EXPECT_NE(video->screenText().find("PELLORIN already installed, or interrupt $2F busy"), std::string::npos);
}

class PellorinWithoutMixer : public PellorinMachine, public ::testing::WithParamInterface<pc::SoundCardKind> {
 protected:
  // GetParam already works in the constructor, so the card kind reaches the machine before it is
  // built.
  PellorinWithoutMixer() : PellorinMachine(cardSettings(GetParam())) {}
  static pc::Settings cardSettings(pc::SoundCardKind card) {
    pc::Settings s = fastSettings();
    s.soundCard = card;
    return s;
  }
};

TEST_P(PellorinWithoutMixer, EndsWithCodeTwoAndInstallsNothing) {
  pc::FarPtr timer = machine.vector(0x08);
  pc::DosKernel::ExecResult result = run("PELLORIN");
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_FALSE(result.stayedResident);
  EXPECT_NE(video->screenText().find("cannot install PELLORIN: Mixer or Sound Card not Found!"), std::string::npos);
  // Refusal leaves the timer vector as it was.
  EXPECT_EQ(machine.vector(0x08), timer);
}

// Both card kinds are expected to leave PELLORIN without a usable mixer.
INSTANTIATE_TEST_SUITE_P(Cards, PellorinWithoutMixer,
                         ::testing::Values(pc::SoundCardKind::none, pc::SoundCardKind::soundBlaster20));

TEST_F(PellorinMachine, PopsUpAtThePromptThroughTheIdleCallAndGivesTheScreenBack) {
  install();
  std::vector<std::uint8_t> before;
  std::string during;
  // Times are virtual: the screen is copied at 0.4 s, the panel opens at 0.5 s and closes at 0.9
  // s, and 'q' at 1.1 s ends the prompt so run() returns.
  at(milliseconds(400), [&] { before = videoMemory(); });
  hotKey(milliseconds(500));
  tap(milliseconds(600), pc::scan::kTab);  // to the master's right value
  type(milliseconds(650), '+');            // 7 + 1 wraps to 0
  snapshot(milliseconds(800), during);
  tap(milliseconds(900), pc::scan::kEscape);
  std::vector<std::uint8_t> after;
  at(milliseconds(1000), [&] { after = videoMemory(); });
  type(milliseconds(1100), 'q');
  // Read before the run, since the scheduled events only fire inside it.
  std::uint8_t masterBefore = mixerRegister(0x22);
  run("PROMPT");

  EXPECT_TRUE(panelShown(during)) << during;
  // Master shows left 7 and right 0 after the wrap; \xB3 is the code page 437 vertical line
  // between the columns.
  EXPECT_NE(during.find("Master \xB3" "007\xB3" "000"), std::string::npos) << during;
  EXPECT_EQ(after, before);
  // In register 22h the left step sits in bits 7-5 and the right in bits 3-1.
  EXPECT_EQ(mixerRegister(0x22) & 0xE0, masterBefore & 0xE0);  // left unchanged
  EXPECT_EQ(mixerRegister(0x22) & 0x0E, 0);                    // right at the bottom step
  // The hot key also reached the program (0, then Shift-F10's second code); the panel's keys did not.
  EXPECT_EQ(promptRead, (std::vector<std::uint8_t>{0, 0x5D, 'q'}));
  EXPECT_EQ(beeps(), 0);
}

TEST_F(PellorinMachine, OnlyLeftShiftAloneIsTheHotKeyWhateverTheLocks) {
  struct Case {
    std::vector<std::uint8_t> modifiers;
    bool capsLock;
    bool popUp;
  };
  install();
  // Right Shift alone, Left Shift with Ctrl, and both Shifts give nothing; Left Shift alone pops
  // up even with Caps Lock on.
  const std::vector<Case> cases = {
      {{pc::scan::kRightShift}, false, false},
      {{pc::scan::kLeftShift, pc::scan::kCtrl}, false, false},
      {{pc::scan::kLeftShift, pc::scan::kRightShift}, false, false},
      {{pc::scan::kLeftShift}, true, true},
  };
  Ticks t = machine.now();
  std::vector<std::string> during(cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Each case has its own second: Caps Lock at base, the hot key 100 ms later, the screen read
    // at 400 ms, Esc at 500 ms and Caps Lock off at 700 ms.
    Ticks base = t + milliseconds(1000) * static_cast<Ticks>(i + 1);
    if (cases[i].capsLock) tap(base, pc::scan::kCapsLock);
    hotKey(base + milliseconds(100), cases[i].modifiers);
    snapshot(base + milliseconds(400), during[i]);
    tap(base + milliseconds(500), pc::scan::kEscape);
    if (cases[i].capsLock) tap(base + milliseconds(700), pc::scan::kCapsLock);
  }
  type(t + milliseconds(1000) * static_cast<Ticks>(cases.size() + 1), 'q');
  run("PROMPT");
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(panelShown(during[i]), cases[i].popUp) << i;
}

TEST_F(PellorinMachine, PanelKeysMoveThroughTheValuesAndWrap) {
  install();
  // Window inside starts at screen column 2, row 2 (1-based); the cursor shows the edit place.
  struct Case {
    std::vector<std::uint8_t> keys;  // scan codes tapped (Shift-Tab as LShift + Tab)
    int column, row;                 // panel coordinates
  };
  // 0xFF only marks Shift-Tab in these lists and is never tapped itself.
  const std::uint8_t shiftTab = 0xFF;
  // In these cases the edit place starts at column 9, row 1 on each pop-up. Seven Tabs reach
  // column 13, row 4 and fourteen come back to the start, so there are 14 places; one Shift-Tab
  // from the start wraps to the last, column 13, row 7.
  const std::vector<Case> cases = {
      {{}, 9, 1},
      {std::vector<std::uint8_t>(7, pc::scan::kTab), 13, 4},
      {std::vector<std::uint8_t>(14, pc::scan::kTab), 9, 1},
      {{shiftTab}, 13, 7},
      {{shiftTab, shiftTab}, 9, 7},
  };
  std::vector<std::pair<int, int>> cursors(cases.size());
  Ticks t = machine.now() + milliseconds(500);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    hotKey(t);
    Ticks k = t + milliseconds(100);
    for (std::uint8_t key : cases[i].keys) {
      if (key == shiftTab) {
        at(k, [this] {
          keyboard->pressKey(pc::scan::kLeftShift);
          keyboard->tapKey(pc::scan::kTab);
          keyboard->releaseKey(pc::scan::kLeftShift);
        });
      } else {
        tap(k, key);
      }
      k += milliseconds(20);
    }
    at(k + milliseconds(50), [this, &cursors, i] { cursors[i] = {video->cursorColumn(0), video->cursorRow(0)}; });
    tap(k + milliseconds(100), pc::scan::kEscape);
    // Keys go 20 ms apart from 100 ms after the hot key; the cursor is read 50 ms after the last
    // one, Esc follows, and the next case starts 400 ms after the last key.
    t = k + milliseconds(400);
  }
  type(t, 'q');
  run("PROMPT");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cursors[i].first, cases[i].column) << i;  // 0-based screen column = panel column + 1 - 1
    EXPECT_EQ(cursors[i].second, cases[i].row) << i;
  }
}

TEST_F(PellorinMachine, SpaceRaisesBothSidesEachWrappingOnItsOwn) {
  install();
  // Through the mixer's index and data ports, register 04h gets E4h: left E is step 7 of bits 7-5,
  // and right 4 is step 2 of bits 3-1.
  machine.out8(0x224, 0x04);  // voice: left at the top step, right at step 2
  machine.out8(0x225, 0xE4);
  hotKey(milliseconds(500));
  tap(milliseconds(600), pc::scan::kDown);  // an extended key: ignored
  tap(milliseconds(620), pc::scan::kTab);
  // Two Tabs from master left pass master right and land on voice left.
  tap(milliseconds(640), pc::scan::kTab);   // the voice row's left value
  tap(milliseconds(660), pc::scan::kSpace);
  std::string during;
  snapshot(milliseconds(800), during);
  tap(milliseconds(900), pc::scan::kEscape);
  type(milliseconds(1000), 'q');
  run("PROMPT");
  // Space raised left from 7, wrapping to 0, and right from 2 to 3.
  EXPECT_NE(during.find("Voice  \xB3" "000\xB3" "003"), std::string::npos) << during;
  // The speaker row has no register, so both its values read 0.
  EXPECT_NE(during.find("Speaker\xB3" "000\xB3" "000"), std::string::npos) << during;
}

TEST_F(PellorinMachine, HotKeyWhileTheDiskIsBusyBeepsInsteadOfPoppingUp) {
  install();
  // The program reads sectors for a second: the disk service is busy at every timer tick.
  busyBody = [](pc::Machine& m) {
    Ticks end = m.now() + milliseconds(1000);
    while (m.now() < end) {
      pc::Registers r;
      // AH=02h with AL=80h and DL=80h reads sectors from the first hard disk, over and over for
      // one second of virtual time.
      r.ax = 0x0280;
      r.dx = 0x0080;
      m.interrupt(0x13, r);
    }
  };
  hotKey(milliseconds(300));
  std::string during;
  snapshot(milliseconds(500), during);
  // 'q' comes after the disk loop has ended, once Busy polls the keyboard.
  type(milliseconds(1500), 'q');
  run("BUSY");
  EXPECT_FALSE(panelShown(during));
  EXPECT_EQ(beeps(), 1);
  // 50 ms of 100 Hz: the gate goes on and off again.
  std::vector<std::uint8_t> gate = ports.writtenTo(0x61);
  ASSERT_GE(gate.size(), 2u);
  // The last two writes to port 61h first set bits 0 and 1, the timer 2 gate and the speaker data
  // bit, and then clear them.
  EXPECT_EQ(gate[gate.size() - 2] & 3, 3);
  EXPECT_EQ(gate.back() & 3, 0);
}

TEST_F(PellorinMachine, HotKeyWhileDosIsBusyOutsideItsIdleWaitBeeps) {
  install();
  pc::FarPtr inDos = pc::dos::inDosFlag(machine);
  // Busy sets the InDOS flag and then only polls the BIOS, so no DOS idle call comes while the
  // flag is 1.
  busyBody = [inDos](pc::Machine& m) { m.memory().write8(inDos.linear(), 1); };
  hotKey(milliseconds(300));
  std::string during;
  snapshot(milliseconds(500), during);
  at(milliseconds(800), [&] { machine.memory().write8(inDos.linear(), 0); });
  type(milliseconds(900), 'q');
  run("BUSY");
  EXPECT_FALSE(panelShown(during));
  EXPECT_EQ(beeps(), 1);
}

TEST_F(PellorinMachine, PopsUpFromTheTimerOverAPollingProgram) {
  install();
  hotKey(milliseconds(300));
  std::string during;
  snapshot(milliseconds(500), during);
  tap(milliseconds(600), pc::scan::kEscape);
  type(milliseconds(700), 'q');
  run("BUSY");
  EXPECT_TRUE(panelShown(during));
  EXPECT_EQ(beeps(), 0);
  ASSERT_NE(pellorin, nullptr);
  // Over a program that only polls the BIOS, the timer served the pop-up: the screen was copied
  // and the request was cleared once served.
  EXPECT_TRUE(pellorin->resident()->screenSaved());
  EXPECT_FALSE(pellorin->resident()->popUpRequested());
}

TEST_F(PellorinMachine, TallScreensAndGraphicsModesSkipTheScreenCopy) {
  install();
  struct Case {
    std::uint16_t ax;  // int 10h call the program makes first
    bool saved;
  };
  // AX=1112h loads the 8x8 font for more rows, AX=0012h sets a graphics mode and AX=0003h the
  // 80x25 colour text mode; only the last allows the screen copy.
  for (Case c : {Case{0x1112, false}, Case{0x0012, false}, Case{0x0003, true}}) {
    busyBody = [c](pc::Machine& m) {
      pc::Registers r;
      r.ax = c.ax;
      m.interrupt(0x10, r);
    };
    // Virtual time runs on from one run to the next, so each case is timed from now.
    Ticks t = machine.now();
    hotKey(t + milliseconds(300));
    tap(t + milliseconds(600), pc::scan::kEscape);
    type(t + milliseconds(700), 'q');
    run("BUSY");
    EXPECT_EQ(pellorin->resident()->screenSaved(), c.saved) << std::hex << c.ax;
  }
}

TEST_F(PellorinMachine, ProgramUnderneathGetsItsPspAndTransferAreaBack) {
  install();
  std::uint16_t pspDuring = 0, pspAfter = 0, pspBefore = 0;
  pc::dos::TransferArea areaAfter;
  pc::dos::FindResult own;
  // Before the pop-up the program notes its PSP and points the transfer area at its own find
  // buffer.
  busyBody = [&](pc::Machine& m) {
    pspBefore = pc::dos::currentPsp(m);
    pc::dos::setTransferArea(m, &own);
  };
  hotKey(milliseconds(300));
  at(milliseconds(500), [&] { pspDuring = dos->currentPsp(); });
  tap(milliseconds(600), pc::scan::kEscape);
  at(milliseconds(700), [&] {
    pspAfter = dos->currentPsp();
    areaAfter = pc::dos::transferArea(machine);
  });
  type(milliseconds(800), 'q');
  run("BUSY");
  EXPECT_NE(pspDuring, pspBefore);  // the resident program's own
  EXPECT_EQ(pspAfter, pspBefore);
  // After Esc the transfer area points at the program's own buffer again.
  EXPECT_EQ(areaAfter.host, &own);
}

}  // namespace
}  // namespace pellorin
