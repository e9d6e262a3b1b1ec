// The session shell on a machine: built-ins, the run-once mode and its exit code, programs
// started by name (also from a nested shell, as COMSPEC starts it), and the prompt loop.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/text_capture.h"
#include "host/virtual_pc.h"
#include "pc/devices/keyboard_controller.h"
#include "pc/dos/kernel.h"
#include "pc/dos_calls.h"
#include "pcsim/shell.h"

namespace pcsim {
namespace {

// Stands in for a program started by name. It copies the argument list it gets, argv[0] as the
// shell resolved it included, into the test's vector and ends with 42, a code the tests look for
// in the shell's own exit code.
class Recorder final : public pc::Program {
 public:
  explicit Recorder(std::vector<std::string>* args) : args_(args) {}
  int run(pc::Machine&, const std::vector<std::string>& args) override {
    *args_ = args;
    return 42;
  }

 private:
  std::vector<std::string>* args_;
};

class ShellTest : public ::testing::Test {
 protected:
  // The virtual PC goes first because its DOS side works in the temporary folder; only then is the
  // folder deleted with what the tests wrote into it.
  ~ShellTest() override {
    virtualPc.reset();
    std::filesystem::remove_all(directory);
  }

  // Runs the shell as the boot code does and returns its exit code.
  int shell(const std::vector<std::string>& words) { return virtualPc->run("PCSIM", words); }
  const std::string& output() const { return virtualPc->text().all(); }

  std::unique_ptr<host::VirtualPc> boot() {
    host::PcSetup setup;
    setup.settings.clock = pc::ClockMode::fast;
    setup.settings.sound = "none";
    // DOS sees host paths from "/" and starts in the temporary folder, so the prompt is that
    // folder's DOS path. Programs are found in C:\BIN, which is why argv[0] reads
    // C:\BIN\RECORD.EXE.
    setup.dos = pc::DosOptions{"/", directory.string()};
    setup.programDirectory = "C:\\BIN";
    setup.programs = [this](pc::ProgramRegistry& registry) {
      registry.add("PCSIM", [] { return std::make_unique<Shell>(); });
      registry.add("RECORD", [this] { return std::make_unique<Recorder>(&recorded); });
    };
    std::string error;
    return host::VirtualPc::boot(std::move(setup), error);
  }

  // Member order matters: the folder is made and `recorded` exists before boot() runs in the
  // initializer of `virtualPc`, and `machine` binds only after the PC exists.
  std::filesystem::path directory = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "shell_test_XXXXXX").string();
    return std::filesystem::path(::mkdtemp(pattern.data()));
  }();
  std::vector<std::string> recorded;
  std::unique_ptr<host::VirtualPc> virtualPc = boot();
  pc::Machine& machine = virtualPc->machine();
};

TEST_F(ShellTest, EchoThenExit) {
  EXPECT_EQ(shell({"ECHO hello", "EXIT"}), 0);
  EXPECT_EQ(output(), "hello\r\n");
}

TEST_F(ShellTest, RunOnceReturnsTheCommandsExitCode) {
  // /C runs the rest once. The lower-case name still finds RECORD, the quoted words arrive as one
  // argument without quotes, and Recorder's 42 becomes the shell's code.
  EXPECT_EQ(shell({"/C", "record -d6 \"two words\" C:\\X.MOD"}), 42);
  EXPECT_EQ(recorded, (std::vector<std::string>{"C:\\BIN\\RECORD.EXE", "-d6", "two words", "C:\\X.MOD"}));
  // An unknown name ends with 1; the output holds only the message, since Recorder writes nothing.
  EXPECT_EQ(shell({"/C", "nosuch"}), 1);
  EXPECT_EQ(output(), "Bad command or file name\r\n");
  // The switch may be lower case and joined to its command.
  EXPECT_EQ(shell({"/cEXIT 9"}), 9);
}

TEST_F(ShellTest, ExitEndsWithTheLastExitCodeOrItsOwn) {
  // EXIT without a number hands back the last command's code, 42; with one it uses that number.
  EXPECT_EQ(shell({"record", "EXIT"}), 42);
  EXPECT_EQ(shell({"record", "exit 3"}), 3);
}

TEST_F(ShellTest, BuiltIns) {
  std::ofstream(directory / "song.mod") << "12345";
  std::filesystem::create_directory(directory / "sub");
  shell({"ECHO.", "VER", "DIR", "SET PCSIM_TEST=on", "SET PCSIM_T", "CD SUB", "CD", "TYPE ..\\SONG.MOD", "EXIT"});
  std::string text = output();
  // The folder in DOS form, built the way the shell's DOS sees it, for the DIR heading and the CD
  // answer.
  std::string dosDirectory = pc::dos::fullDosPath(*pc::dos::componentsOfHostPath("/", directory.string()));
  // Each piece is searched for anywhere in the output, so the DIR layout only has to match piece
  // by piece.
  for (const std::string& expected : {std::string("\r\n\r\nPCSIM DOS Version 6.22\r\n"), " Directory of " + dosDirectory + "\r\n",
                                      std::string("<DIR>           sub\r\n"), std::string("5  song.mod\r\n"), std::string("1 file(s)"),
                                      std::string("PCSIM_TEST=on\r\n"), dosDirectory + "\\SUB\r\n", std::string("12345")})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin:\n" << text;
  // SET writes the machine's environment, which outlives the shell run.
  EXPECT_EQ(machine.environment()["PCSIM_TEST"], "on");
}

TEST_F(ShellTest, NestedShellStartedThroughDos) {
  // What a program does with COMSPEC: exec the shell with "/C command".
  pc::programRegistry(machine).add("OUTER", [] {
    struct Outer final : pc::Program {
      int run(pc::Machine& m, const std::vector<std::string>&) override {
        // The command tail starts with a blank, as DOS command tails do; a failed exec gives 100,
        // which can't be taken for Recorder's 42.
        if (!pc::dos::exec(m, "C:\\BIN\\PCSIM.EXE", " /C record x").ok()) return 100;
        // Only the low byte of the DOS return code is the child's exit code.
        return pc::dos::returnCode(m) & 0xFF;
      }
    };
    return std::make_unique<Outer>();
  });
  EXPECT_EQ(shell({"/C", "outer"}), 42);
  EXPECT_EQ(recorded, (std::vector<std::string>{"C:\\BIN\\RECORD.EXE", "x"}));
}

TEST_F(ShellTest, PromptReadsTypedCommands) {
  auto* keyboard = machine.find<pc::KeyboardController>();
  ASSERT_NE(keyboard, nullptr);
  // Keys are queued before the shell starts; each \r is Enter.
  keyboard->typeText("echo typed\rexit 4\r");
  EXPECT_EQ(shell({}), 4);
  std::string prompt = pc::dos::fullDosPath(*pc::dos::componentsOfHostPath("/", directory.string())) + ">";
  // Each typed line comes back with its \r and then CR LF, and a blank line follows ECHO's output
  // before the next prompt.
  EXPECT_EQ(output(), prompt + "echo typed\r\r\ntyped\r\n\r\n" + prompt + "exit 4\r\r\n");
}

}  // namespace
}  // namespace pcsim
