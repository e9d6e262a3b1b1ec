// The assembled machine as tests use it: the program's text captured, screen snapshots at
// chosen virtual times, the port record, the key script typing into the program, the timeout,
// the trace file, and bad settings refused before anything runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "host/text_capture.h"
#include "host/virtual_pc.h"
#include "pc/console/console.h"
#include "pc/dos_calls.h"

namespace host {
namespace {

// Prints a line, waits a second, prints another, then reads keys until Esc and prints the
// characters it read before it.
class Writer final : public pc::Program {
 public:
  // args.back() needs at least one argument, which every run of WRITER below passes.
  int run(pc::Machine& machine, const std::vector<std::string>& args) override {
    auto& console = *machine.find<pc::Console>();
    console.writeLine("first " + args.back());
    // Reads port 0x61 and writes the same value back, so the port record holds one read followed
    // by one write.
    machine.out8(0x61, machine.in8(0x61));
    // A virtual second passes, so a snapshot at 0.5 s sees only the first line.
    console.delay(1000);
    // The second line is drawn yellow on blue (0x1E), which the snapshot's attributes show.
    console.setTextAttribute(0x1E);
    console.writeLine("second");
    std::string typed;
    // Zero results from readKey are not added to the typed text.
    for (std::uint8_t c; (c = console.readKey()) != 0x1B;)
      if (c) typed += static_cast<char>(c);
    console.writeLine(typed);
    return 5;
  }
};

// Opens a file that is not there, by a name with a quote in it, and ends.
class Opener final : public pc::Program {
 public:
  int run(pc::Machine& machine, const std::vector<std::string>&) override {
    // The DOS error code of the open becomes the exit code; the quote in the name checks how the
    // trace writes it.
    return pc::dos::open(machine, "C:\\NOSUCH\\A\"B.MOD", pc::dos::OpenMode::read).error;
  }
};

// A fast clock and no sound; the key script is empty unless given, and both test programs are
// registered.
PcSetup fastSetup(std::string keyScript = {}) {
  PcSetup setup;
  setup.settings.clock = pc::ClockMode::fast;
  setup.settings.sound = "none";
  setup.settings.keyScript = std::move(keyScript);
  setup.programs = [](pc::ProgramRegistry& registry) {
    registry.add("WRITER", [] { return std::make_unique<Writer>(); });
    registry.add("OPENER", [] { return std::make_unique<Opener>(); });
  };
  return setup;
}

TEST(VirtualPc, SnapshotsShowTheScreenAtTheirTimes) {
  std::string error;
  // The script types "ab" at 3 s and then Esc, after both snapshot times, so the snapshots show
  // only the two printed lines.
  auto pc = VirtualPc::boot(fastSetup("3:\"ab\",Esc"), error);
  ASSERT_TRUE(pc) << error;
  pc->screenSnapshots().takeAt(pc::milliseconds(500));
  pc->screenSnapshots().takeAt(pc::seconds(2));
  pc::PortRecorder& ports = pc->recordPorts();

  EXPECT_EQ(pc->run("WRITER", {"x"}), 5);
  EXPECT_EQ(pc->text().all(), "first x\r\nsecond\r\nab\r\n");
  // The keys typed are a, b and Esc.
  EXPECT_EQ(pc->keysTyped(), 3);

  const auto& shots = pc->screenSnapshots().taken();
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[0].time, pc::milliseconds(500));
  EXPECT_EQ(shots[0].text(), "first x");
  EXPECT_EQ(shots[1].text(), "first x\nsecond");
  // Rows count from 0, so the second printed line is on row 1.
  EXPECT_EQ(shots[1].rowOf("second"), 1);
  EXPECT_EQ(shots[1].attributes[1][0], 0x1E);
  EXPECT_EQ(shots[1].attributes[0][0], 0x07);
  // now() takes the screen as it is at the end of the run.
  EXPECT_EQ(pc->screenSnapshots().now().rowOf("ab"), 2);

  ASSERT_FALSE(ports.on(0x61).empty());
  // The first access on 0x61 is the program's read, and only one write follows it.
  EXPECT_FALSE(ports.on(0x61)[0].write);
  EXPECT_EQ(ports.writtenTo(0x61).size(), 1u);
}

TEST(VirtualPc, UnattendedEscEndsTheProgramAfterTwoSilentSeconds) {
  std::string error;
  auto pc = VirtualPc::boot(fastSetup(), error);
  ASSERT_TRUE(pc);
  // With no script, the unattended Esc arrives after two seconds without output, which the bounds
  // below check.
  EXPECT_EQ(pc->run("WRITER", {"y"}), 5);
  EXPECT_EQ(pc->keysTyped(), 1);
  EXPECT_GE(pc->machine().now(), pc::seconds(2));
  EXPECT_LT(pc->machine().now(), pc::seconds(3));
}

TEST(VirtualPc, TimeoutSwitchesTheMachineOff) {
  PcSetup setup = fastSetup("60:Esc");
  setup.settings.timeoutSeconds = 1.5;
  std::string error;
  auto pc = VirtualPc::boot(std::move(setup), error);
  ASSERT_TRUE(pc);
  // The timeout at 1.5 s ends the run with exit code 124, long before the script's Esc at 60 s,
  // after only the two printed lines.
  EXPECT_EQ(pc->run("WRITER", {"z"}), 124);
  EXPECT_EQ(pc->text().lines(), (std::vector<std::string>{"first z", "second"}));
}

TEST(VirtualPc, TraceFileLogsPortsInterruptsAndCallsInTimeOrder) {
  // The VirtualPc in the block below is destroyed before the file is read back.
  const std::string path = ::testing::TempDir() + "virtual_pc_trace.txt";
  {
    PcSetup setup = fastSetup("3:Esc");
    setup.settings.traceFile = path;
    std::string error;
    auto pc = VirtualPc::boot(std::move(setup), error);
    ASSERT_TRUE(pc) << error;
    EXPECT_EQ(pc->run("WRITER", {"x"}), 5);
    EXPECT_EQ(pc->run("OPENER", {}), pc::dos::kPathNotFound);
  }
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::remove(path.c_str());
  ASSERT_FALSE(lines.empty());

  auto has = [&lines](const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&text](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(has(" IN  0061 "));                    // the program's own port read
  EXPECT_TRUE(has(" OUT 0061 "));
  EXPECT_TRUE(has(" IRQ 0 INT 08"));                 // the timer tick
  // In the trace, the quote in the file name is written as \x22.
  EXPECT_TRUE(has(" INT 21 AX=3D00 BX=0000 CX=0000 DX=0000 DOS open \"C:\\NOSUCH\\A\\x22B.MOD\""));
  EXPECT_TRUE(has(" INT 10 AX=0200 "));              // the console placing the cursor
  EXPECT_TRUE(has(" BIOS video set cursor"));
  EXPECT_TRUE(has(" BIOS keyboard read key"));
  // One entry a line, "seconds.microseconds WHAT", in time order.
  double last = 0;
  // Each line is a time in seconds followed by the kind of entry, and the times never decrease.
  for (const std::string& line : lines) {
    std::istringstream fields(line);
    double time = -1;
    std::string what;
    fields >> time >> what;
    ASSERT_TRUE(what == "IN" || what == "OUT" || what == "INT" || what == "IRQ") << line;
    ASSERT_GE(time, last) << line;
    last = time;
  }
  // The Esc typed at 3 s is among the traced entries, so the last one is at least 3 s.
  EXPECT_GE(last, 3.0);
}

TEST(VirtualPc, UnknownProgramAndBadKeyScript) {
  std::string error;
  auto pc = VirtualPc::boot(fastSetup(), error);
  ASSERT_TRUE(pc);
  EXPECT_EQ(pc->run("NOSUCH", {}), VirtualPc::kUnknownProgramExitCode);

  // A bad key script refuses the boot, and the error names the PCSIM_KEYS setting.
  EXPECT_EQ(VirtualPc::boot(fastSetup("1:Nokey"), error), nullptr);
  EXPECT_EQ(error.rfind("PCSIM_KEYS: ", 0), 0u) << error;

  PcSetup unwritable = fastSetup();
  unwritable.settings.traceFile = "/nonexistent-folder/trace.txt";
  EXPECT_EQ(VirtualPc::boot(std::move(unwritable), error), nullptr);
  // A trace file that cannot be created is reported with the system's error text.
  EXPECT_EQ(error, "PCSIM_TRACE: cannot create /nonexistent-folder/trace.txt: No such file or directory");
}

TEST(VirtualPc, BadSettingsAndAnUncreatableRecordingStopBeforeAnythingRuns) {
  std::string error;
  PcSetup bad = fastSetup();
  // A clock setting other than realtime or fast is refused.
  bad.settings = pc::Settings::fromEnvironment({{"PCSIM_CLOCK", "slow"}});
  EXPECT_EQ(VirtualPc::boot(std::move(bad), error), nullptr);
  EXPECT_EQ(error, "PCSIM_CLOCK: 'slow' is not realtime or fast");

  PcSetup recording = fastSetup();
  // A WAV recording into a missing folder is refused at boot.
  recording.settings.sound = "wav:/nonexistent-folder/out.wav";
  EXPECT_EQ(VirtualPc::boot(std::move(recording), error), nullptr);
  EXPECT_EQ(error, "PCSIM_SOUND: /nonexistent-folder/out.wav: No such file or directory");
}

}  // namespace
}  // namespace host
