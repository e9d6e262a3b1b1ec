// Programs on DOS: execution through the registry, PSPs, memory and files of a program,
// keep resident, vectors, version and the flags resident programs look for.
#include <vector>

#include "dos_fixture.h"

namespace pc::testing {
namespace {

// A program whose behaviour the test sets through a callback.
class ScriptedProgram final : public Program {
 public:
  using Body = std::function<int(Machine&, const std::vector<std::string>&)>;
  // destroyed may be null; when it is set, the destructor raises the flag, so tests can see
  // whether DOS released the program object.
  ScriptedProgram(Body body, bool* destroyed) : body_(std::move(body)), destroyed_(destroyed) {}
  ~ScriptedProgram() override {
    if (destroyed_) *destroyed_ = true;
  }
  // The body's return value becomes the program's exit code.
  int run(Machine& m, const std::vector<std::string>& args) override { return body_(m, args); }
  // Each scripted program asks for 0x100 paragraphs beyond its PSP, which fixes the block sizes
  // the tests check.
  std::uint16_t memoryParagraphs() const override { return 0x100; }

 private:
  Body body_;
  bool* destroyed_;
};

class ProcessTest : public DosTest {
 protected:
  // 640 KB of conventional memory and no upper memory, so every block comes from the conventional
  // chain.
  ProcessTest() : DosTest(settingsWith(640, 0)) {}
  // The factory captures body and destroyed by value, so every exec builds a fresh program and the
  // caller's arguments need not outlive this call.
  void registerProgram(const std::string& name, ScriptedProgram::Body body, bool* destroyed = nullptr) {
    programRegistry(machine).add(name, [body, destroyed] { return std::make_unique<ScriptedProgram>(body, destroyed); });
  }
  // 0xFFFF paragraphs is more than 640 KB can hold, so the request fails and writes the size of
  // the largest free block into max.
  std::uint16_t largest() {
    std::uint16_t max = 0;
    dos::allocate(machine, 0xFFFF, &max);
    return max;
  }
};

TEST_F(ProcessTest, ExecRunsTheProgramWithItsWordsAndReturnsItsExitCode) {
  std::vector<std::string> seen;
  std::uint16_t psp = 0;
  registerProgram("TOOL", [&](Machine& m, const std::vector<std::string>& args) {
    seen = args;
    psp = dos::currentPsp(m);
    return 7;
  });
  // The tail is split at runs of blanks, and quotes group words: "  -x  \"two words\" /C" gives
  // -x, two words and /C, after the upper-cased path as the first word.
  ASSERT_TRUE(dos::exec(machine, "C:\\BIN\\tool.exe", "  -x  \"two words\" /C").ok());
  EXPECT_EQ(seen, (std::vector<std::string>{"C:\\BIN\\TOOL.EXE", "-x", "two words", "/C"}));
  EXPECT_EQ(dos::returnCode(machine), 7);
  // While it runs, the child has its own PSP; after exec the system PSP is current again.
  EXPECT_NE(psp, doslayout::kSystemPsp);
  EXPECT_EQ(dos::currentPsp(machine), doslayout::kSystemPsp);
  // The PSP holds the command tail and the parent.
  std::uint32_t at = std::uint32_t{psp} << 4;
  // Offset 0x16 of a PSP holds the parent's PSP segment.
  EXPECT_EQ(machine.memory().read16(at + 0x16), doslayout::kSystemPsp);
  // Byte 0x80 holds the tail length and the tail starts at 0x81, so a 0x0D must follow directly: a
  // length of 5 puts it at 0x86.
  EXPECT_EQ(machine.memory().read8(at + 0x81 + machine.memory().read8(at + 0x80)), 0x0D);

  std::vector<std::string> words{"a b", "c"};
  // An explicit word list skips splitting, so "a b" stays one word; the bare name resolves in the
  // current directory with .EXE appended.
  ASSERT_TRUE(dos::exec(machine, "TOOL", dos::ExecParameters{"", &words}).ok());
  EXPECT_EQ(seen, (std::vector<std::string>{dosCwd() + "\\TOOL.EXE", "a b", "c"}));
  EXPECT_EQ(dos::exec(machine, "NOSUCH", "").error, dos::kFileNotFound);
}

TEST_F(ProcessTest, ProgramEndReleasesItsMemoryAndFiles) {
  temp.write("f", "");
  std::uint16_t before = largest();
  std::uint16_t duringRun = 0;
  bool destroyed = false;
  registerProgram("LEAKY", [&](Machine& m, const std::vector<std::string>&) {
    dos::allocate(m, 0x200);
    duringRun = largest();
    // The five handles are never closed; program end has to release them.
    for (int i = 0; i < 5; ++i) dos::open(m, "F", dos::OpenMode::read);
    return 0;
  }, &destroyed);
  ASSERT_TRUE(dos::exec(machine, "LEAKY", "").ok());
  // The PSP block is 0x10 PSP paragraphs plus 0x100 program paragraphs plus one MCB (0x111), and
  // the allocation is 0x200 plus its MCB (0x201).
  EXPECT_EQ(duringRun, before - 0x111 - 0x201);  // PSP block and the program's own block
  EXPECT_EQ(largest(), before);
  EXPECT_TRUE(destroyed);
  // All handles are free again for the parent.
  int opened = 0;
  while (dos::open(machine, "F", dos::OpenMode::read).ok()) ++opened;
  // The parent gets exactly as many handles as before the child ran, so none of the child's five
  // opens survived.
  EXPECT_EQ(opened, 17);
}

TEST_F(ProcessTest, ChildInheritsHandlesAndUsesItsOwnTransferArea) {
  temp.write("shared.txt", "abcdef");
  dos::Result h = dos::open(machine, "SHARED.TXT", dos::OpenMode::read);
  ASSERT_TRUE(h.ok());
  dos::FindResult parentArea;
  dos::setTransferArea(machine, &parentArea);
  registerProgram("CHILD", [&](Machine& m, const std::vector<std::string>&) {
    char c[2] = {};
    // The child reads through the parent's handle number, which works only because open handles
    // are inherited.
    dos::read(m, h.value, c, 2);
    dos::TransferArea area = dos::transferArea(m);
    // The child starts with the area at offset 0x80 of its own PSP, not the parent's host-side
    // area.
    EXPECT_EQ(area.host, nullptr);
    EXPECT_EQ(area.address, (FarPtr{dos::currentPsp(m), 0x80}));
    return c[0] == 'a' && c[1] == 'b' ? 0 : 1;
  });
  ASSERT_TRUE(dos::exec(machine, "CHILD", "").ok());
  EXPECT_EQ(dos::returnCode(machine), 0);
  EXPECT_EQ(dos::transferArea(machine).host, &parentArea);
  char c = 0;
  // The child's two-byte read moved the shared position, so the parent's next byte is 'c'.
  EXPECT_EQ(dos::read(machine, h.value, &c, 1).value, 1);  // the position is shared
  EXPECT_EQ(c, 'c');
}

// Exit actions belong to the program that registers them and run when it ends, newest first; a
// cancelled id never runs.
TEST_F(ProcessTest, ExitActionsRunWhenTheirProgramEndsLastFirstAndNotWhenCancelled) {
  std::vector<std::string> ran;
  registerProgram("INNER", [&](Machine&, const std::vector<std::string>&) {
    dos.atProgramExit([&] { ran.push_back("inner"); });
    return 0;
  });
  registerProgram("OUTER", [&](Machine& m, const std::vector<std::string>&) {
    dos.atProgramExit([&] { ran.push_back("outer first"); });
    // atProgramExit returns the id that cancelAtProgramExit takes.
    const std::uint32_t cancelled = dos.atProgramExit([&] { ran.push_back("cancelled"); });
    dos.atProgramExit([&] { ran.push_back("outer last"); });
    dos.cancelAtProgramExit(cancelled);
    // INNER ends inside this call, so its action runs before OUTER continues.
    dos::exec(m, "INNER", "");
    ran.push_back("outer returns");
    return 0;
  });
  ASSERT_TRUE(dos::exec(machine, "OUTER", "").ok());
  EXPECT_EQ(ran, (std::vector<std::string>{"inner", "outer returns", "outer last", "outer first"}));
}

TEST_F(ProcessTest, ExitActionsOfAResidentProgramDoNotRun) {
  bool ran = false;
  registerProgram("TSR", [&](Machine& m, const std::vector<std::string>&) {
    dos.atProgramExit([&] { ran = true; });
    // Ending resident keeps the program in place, so its registered exit action must not fire.
    dos::keepResident(m, 0, 0x20);
    return 0;
  });
  ASSERT_TRUE(dos::exec(machine, "TSR", "").ok());
  EXPECT_FALSE(ran);
}

TEST_F(ProcessTest, KeepResidentKeepsBlockHandlersAndProgramObject) {
  std::uint16_t before = largest();
  bool destroyed = false;
  int calls = 0;
  registerProgram("TSR", [&](Machine& m, const std::vector<std::string>&) {
    FarPtr previous = dos::getVector(m, 0x2F);
    // Answers AH=F5h by setting AL to FFh and passes every other call to the vector it replaced,
    // which is captured by value.
    FarPtr mine = m.registerHandler([&m, &calls, previous](Registers& r) {
      if (r.ah() == 0xF5) {
        ++calls;
        r.setAl(0xFF);
        return;
      }
      m.callFar(previous, r);
    });
    dos::setVector(m, 0x2F, mine);
    dos::keepResident(m, 0, 0x20);
    return 0;
  }, &destroyed);
  ASSERT_TRUE(dos::exec(machine, "TSR", "").ok());
  // By the DOS convention the high byte 3 marks a keep-resident end, and the low byte is exit code
  // 0.
  EXPECT_EQ(dos::returnCode(machine), 0x0300);
  EXPECT_FALSE(destroyed);
  // The resident block shrinks to 0x20 paragraphs plus its MCB, so exactly 0x21 paragraphs stay
  // taken.
  EXPECT_EQ(largest(), before - 0x21);
  Registers r;
  r.ax = 0xF500;
  machine.interrupt(0x2F, r);
  EXPECT_EQ(r.al(), 0xFF);
  EXPECT_EQ(calls, 1);
  r.ax = 0x1600;
  machine.interrupt(0x2F, r);
  // AX=1600h goes through the chain to the earlier handler and comes back unchanged.
  EXPECT_EQ(r.ax, 0x1600);  // other services pass to DOS's handler unchanged
}

TEST_F(ProcessTest, NestedProgramsSeeTheirParents) {
  std::uint16_t outerPsp = 0, innerParent = 0;
  registerProgram("INNER", [&](Machine& m, const std::vector<std::string>&) {
    innerParent = m.memory().read16((std::uint32_t{dos::currentPsp(m)} << 4) + 0x16);
    return 3;
  });
  registerProgram("OUTER", [&](Machine& m, const std::vector<std::string>&) {
    outerPsp = dos::currentPsp(m);
    dos::exec(m, "INNER", "");
    // After the nested exec, returnCode gives INNER's 3, so OUTER ends with 4.
    return dos::returnCode(m) + 1;
  });
  ASSERT_TRUE(dos::exec(machine, "OUTER", "").ok());
  EXPECT_EQ(innerParent, outerPsp);
  EXPECT_EQ(dos::returnCode(machine), 4);
}

TEST_F(ProcessTest, VersionVectorsAndFlags) {
  std::uint16_t version = dos::version(machine);
  // AL holds the major version and AH the minor, so the expected values read as 6.22.
  EXPECT_EQ(version & 0xFF, 6);
  EXPECT_EQ(version >> 8, 22);
  FarPtr handler = machine.registerHandler([](Registers&) {});
  dos::setVector(machine, 0x60, handler);
  EXPECT_EQ(dos::getVector(machine, 0x60), handler);
  // dos::setVector also writes the machine's own vector table.
  EXPECT_EQ(machine.vector(0x60), handler);

  FarPtr inDos = dos::inDosFlag(machine);
  FarPtr critical = dos::criticalErrorFlag(machine);
  EXPECT_EQ(critical.linear() + 1, inDos.linear());  // the critical-error flag is the byte before
  EXPECT_EQ(machine.memory().read8(inDos.linear()), 0);

  // Inside a DOS call (here: writing a character, which DOS sends through int 29h) InDOS is set.
  int seenInDos = -1;
  // The handler samples InDOS while the character call is still running.
  FarPtr output = machine.registerHandler([&](Registers&) { seenInDos = machine.memory().read8(inDos.linear()); });
  machine.setVector(0x29, output);
  dos::writeCharacter(machine, 'x');
  EXPECT_EQ(seenInDos, 1);
  EXPECT_EQ(machine.memory().read8(inDos.linear()), 0);

  EXPECT_FALSE(dos::breakChecking(machine));
  dos::setBreakChecking(machine, true);
  EXPECT_TRUE(dos::breakChecking(machine));

  dos::open(machine, "NO SUCH FILE", dos::OpenMode::read);
  // The saved error is restored below, after another failed call has overwritten it.
  dos::ExtendedError saved = dos::extendedError(machine);
  EXPECT_EQ(saved.error(), dos::kFileNotFound);
  dos::open(machine, "NODIR\\X", dos::OpenMode::read);
  EXPECT_EQ(dos::extendedError(machine).error(), dos::kPathNotFound);
  dos::setExtendedError(machine, saved);
  EXPECT_EQ(dos::extendedError(machine).error(), dos::kFileNotFound);
}

TEST_F(ProcessTest, SetPspSelectsTheHandleTable) {
  temp.write("f", "");
  std::uint16_t residentPsp = 0;
  registerProgram("KEEP", [&](Machine& m, const std::vector<std::string>&) {
    residentPsp = dos::currentPsp(m);
    dos::keepResident(m, 0, 0x10);
    return 0;
  });
  ASSERT_TRUE(dos::exec(machine, "KEEP", "").ok());
  std::uint16_t own = dos::currentPsp(machine);
  // The current PSP decides which handle table open and close use, so this handle is recorded in
  // the resident program's table.
  dos::setCurrentPsp(machine, residentPsp);
  dos::Result h = dos::open(machine, "F", dos::OpenMode::read);
  ASSERT_TRUE(h.ok());
  dos::setCurrentPsp(machine, own);
  EXPECT_EQ(dos::close(machine, h.value).error, dos::kInvalidHandle);  // not this program's handle
  dos::setCurrentPsp(machine, residentPsp);
  EXPECT_TRUE(dos::close(machine, h.value).ok());
}

TEST(CommandTailTest, WordsSplitAtBlanksAndGroupInQuotes) {
  // Runs of blanks collapse, an empty pair of quotes adds nothing (so "\"\"d" yields d), and
  // blanks alone give no words.
  EXPECT_EQ(DosKernel::splitCommandTail(" /C  dir "), (std::vector<std::string>{"/C", "dir"}));
  EXPECT_EQ(DosKernel::splitCommandTail("a \"b c\" \"\"d"), (std::vector<std::string>{"a", "b c", "d"}));
  EXPECT_TRUE(DosKernel::splitCommandTail("   ").empty());
}

}  // namespace
}  // namespace pc::testing
