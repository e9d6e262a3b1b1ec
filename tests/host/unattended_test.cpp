// Keys reaching the machine without a person: the key script's triggers in virtual time, the
// unattended Esc after two seconds of silence, the timeout, and the double Ctrl-C.
#include <gtest/gtest.h>

#include "host/host_services.h"
#include "host/key_script.h"
#include "host/session.h"
#include "host/terminal_keyboard.h"

namespace host {
namespace {

struct Sent {
  pc::Ticks at;
  Chord chord;
};

class UnattendedTest : public ::testing::Test {
 protected:
  ChordSender recorder() {
    return [this](const Chord& chord) { sent.push_back(Sent{machine.now(), chord}); };
  }
  // Output (sound or a file write) happens at these times.
  void outputAt(std::initializer_list<double> secondsList) {
    for (double s : secondsList) {
      machine.advanceTo(static_cast<pc::Ticks>(s * pc::kTicksPerSecond));
      machine.noteOutputActivity();
    }
  }

  pc::Machine machine;
  HostSession session{machine};
  std::vector<Sent> sent;
};

TEST_F(UnattendedTest, EscapeAfterTwoSecondsOfSilenceAndAgainTwoSecondsLater) {
  UnattendedEscape escape(machine, recorder());
  session.add(escape);
  session.attach();
  outputAt({0.5, 1.0, 3.5});  // silent from 1.0 to 3.5: Esc at 3.0
  machine.advanceTo(pc::seconds(8));
  std::vector<pc::Ticks> times;
  for (const auto& s : sent) {
    EXPECT_EQ(s.chord, (Chord{{}, keys::kEscape}));
    times.push_back(s.at);
  }
  // 3.0 (two seconds after 1.0), then 5.5 (after the output at 3.5), then 7.5.
  EXPECT_EQ(times, (std::vector<pc::Ticks>{pc::seconds(3), pc::milliseconds(5500), pc::milliseconds(7500)}));
}

TEST_F(UnattendedTest, EscapeAfterTheLongestRunWithoutAKeyEvenWhileOutputGoesOn) {
  // A song that loops never falls silent: Esc comes once the program has run 10 s without a key,
  // counted again from that Esc and from the end of a program.
  UnattendedEscape escape(machine, recorder(), pc::seconds(10));
  session.add(escape);
  session.attach();
  for (int ms = 100; ms <= 14000; ms += 100) outputAt({ms / 1000.0});
  escape.programEnded(machine.now());  // at 14 s
  for (int ms = 14100; ms <= 30000; ms += 100) outputAt({ms / 1000.0});
  std::vector<pc::Ticks> times;
  for (const auto& s : sent) times.push_back(s.at);
  EXPECT_EQ(times, (std::vector<pc::Ticks>{pc::seconds(10), pc::seconds(24)}));
}

TEST_F(UnattendedTest, ScriptStepsFireAtTheirTimes) {
  KeyScript script = parseKeyScript("1.5:Esc,+0.5:Enter,silent2:F10+LShift,Tab");
  ASSERT_EQ(script.error, "");
  KeyScriptPlayer player(machine, script.steps, recorder());
  session.add(player);
  session.attach();
  outputAt({2.5, 3.0});
  machine.advanceTo(pc::seconds(10));
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].at, pc::milliseconds(1500));
  EXPECT_EQ(sent[1].at, pc::seconds(2));
  EXPECT_EQ(sent[2].at, pc::seconds(5));  // two seconds after the last output at 3.0
  EXPECT_EQ(sent[2].chord, (Chord{{keys::kLeftShift}, Key{0x44}}));
  EXPECT_EQ(sent[3].at, pc::seconds(5));
  EXPECT_TRUE(player.finished());
}

TEST_F(UnattendedTest, TimeoutSwitchesTheMachineOff) {
  Timeout timeout(machine, pc::milliseconds(2500));
  session.add(timeout);
  session.attach();
  try {
    machine.advanceTo(pc::seconds(60));
    FAIL() << "the machine ran past its timeout";
  } catch (const pc::PowerOff& off) {
    EXPECT_EQ(off.exitCode, Timeout::kExitCode);
    EXPECT_EQ(machine.now(), pc::milliseconds(2500));
  }
}

TEST_F(UnattendedTest, SecondCtrlCWithinASecondSwitchesOff) {
  Terminal terminal;
  TerminalKeyboard keyboard(machine, terminal, recorder());
  Chord ctrlC{{keys::kCtrl}, keys::kC};
  auto start = std::chrono::steady_clock::now();
  keyboard.press(ctrlC, start);
  keyboard.press(ctrlC, start + std::chrono::milliseconds(1500));  // a second later: a key again
  EXPECT_EQ(sent.size(), 2u);
  EXPECT_FALSE(machine.switchedOff());
  keyboard.press(ctrlC, start + std::chrono::milliseconds(2000));
  EXPECT_EQ(sent.size(), 2u);
  EXPECT_TRUE(machine.switchedOff());
}

}  // namespace
}  // namespace host
