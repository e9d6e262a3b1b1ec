// The session shell on a machine: built-ins, the run-once mode and its exit code, programs
// started by name (also from a nested shell, as COMSPEC starts it), and the prompt loop.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "pc/dos/kernel.h"
#include "pc/dos_calls.h"
#include "pc/host_text.h"
#include "pc/standard_pc.h"
#include "pc/devices/keyboard_controller.h"
#include "pcsim/shell.h"

namespace pcsim {
namespace {

// Collects what the console shows.
class CapturedText final : public pc::HostTextOutput {
 public:
  void text(std::string_view characters, std::uint8_t) override { text_ += characters; }
  void flush() override {}
  void screenTakenOver() override {}
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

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
  ShellTest() {
    pc::installStandardPc(machine);
    dos = &pc::installDos(machine, pc::DosOptions{"/", directory.string()});
    screen = &machine.add(std::make_unique<CapturedText>());
    auto& registry = pc::programRegistry(machine);
    registry.add("PCSIM", [] { return std::make_unique<Shell>(); });
    registry.add("RECORD", [this] { return std::make_unique<Recorder>(&recorded); });
  }
  ~ShellTest() override { std::filesystem::remove_all(directory); }

  // Runs the shell as the boot code does and returns its exit code.
  int shell(std::vector<std::string> words) {
    words.insert(words.begin(), "C:\\BIN\\PCSIM.EXE");
    return dos->execute("PCSIM", words).exitCode;
  }
  std::string output() const { return screen->text(); }

  std::filesystem::path directory = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "shell_test_XXXXXX").string();
    return std::filesystem::path(::mkdtemp(pattern.data()));
  }();
  pc::Machine machine;
  pc::DosKernel* dos = nullptr;
  CapturedText* screen = nullptr;
  std::vector<std::string> recorded;
};

TEST_F(ShellTest, EchoThenExit) {
  EXPECT_EQ(shell({"ECHO hello", "EXIT"}), 0);
  EXPECT_EQ(output(), "hello\r\n");
}

TEST_F(ShellTest, RunOnceReturnsTheCommandsExitCode) {
  EXPECT_EQ(shell({"/C", "record -d6 \"two words\" C:\\X.MOD"}), 42);
  EXPECT_EQ(recorded, (std::vector<std::string>{"C:\\BIN\\RECORD.EXE", "-d6", "two words", "C:\\X.MOD"}));
  EXPECT_EQ(shell({"/C", "nosuch"}), 1);
  EXPECT_EQ(output(), "Bad command or file name\r\n");
  EXPECT_EQ(shell({"/cEXIT 9"}), 9);
}

TEST_F(ShellTest, ExitEndsWithTheLastExitCodeOrItsOwn) {
  EXPECT_EQ(shell({"record", "EXIT"}), 42);
  EXPECT_EQ(shell({"record", "exit 3"}), 3);
}

TEST_F(ShellTest, BuiltIns) {
  std::ofstream(directory / "song.mod") << "12345";
  std::filesystem::create_directory(directory / "sub");
  shell({"ECHO.", "VER", "DIR", "SET PCSIM_TEST=on", "SET PCSIM_T", "CD SUB", "CD", "TYPE ..\\SONG.MOD", "EXIT"});
  std::string text = output();
  std::string dosDirectory = pc::dos::fullDosPath(*pc::dos::componentsOfHostPath("/", directory.string()));
  for (const std::string& expected : {std::string("\r\n\r\nPCSIM DOS Version 6.22\r\n"), " Directory of " + dosDirectory + "\r\n",
                                      std::string("<DIR>           sub\r\n"), std::string("5  song.mod\r\n"), std::string("1 file(s)"),
                                      std::string("PCSIM_TEST=on\r\n"), dosDirectory + "\\SUB\r\n", std::string("12345")})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin:\n" << text;
  EXPECT_EQ(machine.environment()["PCSIM_TEST"], "on");
}

TEST_F(ShellTest, NestedShellStartedThroughDos) {
  // What a program does with COMSPEC: exec the shell with "/C command".
  pc::programRegistry(machine).add("OUTER", [] {
    struct Outer final : pc::Program {
      int run(pc::Machine& m, const std::vector<std::string>&) override {
        if (!pc::dos::exec(m, "C:\\BIN\\PCSIM.EXE", " /C record x").ok()) return 100;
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
  keyboard->typeText("echo typed\rexit 4\r");
  EXPECT_EQ(shell({}), 4);
  std::string prompt = pc::dos::fullDosPath(*pc::dos::componentsOfHostPath("/", directory.string())) + ">";
  EXPECT_EQ(output(), prompt + "echo typed\r\r\ntyped\r\n\r\n" + prompt + "exit 4\r\r\n");
}

}  // namespace
}  // namespace pcsim
