// SORVANTE on the virtual PC: the exit codes and messages of its failure table, the reports,
// the quiet rules, and the shell options running the command interpreter while the music
// plays, with the run-time's vectors handed back around it and the kit's kept.
#include <gtest/gtest.h>

#include "formats/writers/mod_writer.h"
#include "pc/dos_calls.h"
#include "sorvante_machine.h"

namespace sorvante::testing {
namespace {

using formats::writers::ModNote;
using formats::writers::ModWriter;

// One sample and one note. The file is the 1084-byte header, one 1024-byte pattern (64 rows × 4
// channels × 4 bytes) and 200 sample words of 2 bytes: 1084 + 1024 + 400 = 2,508 bytes, the size
// the dir test looks for.
std::vector<std::uint8_t> song() {
  ModWriter w;
  w.title = "report song";
  w.samples[0] = {"tone", 200, 0, 64, 0, 100, {}};
  w.note(0, 0, 1, ModNote{428, 1, 0, 0});
  return w.bytes();
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// One row of the failure table. words are the arguments after the program name, which run() puts
// in front. message must be followed by CR LF and, when bell is set, directly by a BEL.
struct FailureCase {
  std::vector<std::string> words;
  pc::SoundCardKind card;
  const char* message;
  bool bell;
  int exitCode;
};

class FailureTable : public ::testing::TestWithParam<FailureCase> {};

// Every case sees the same four files: a playable MOD, a 300-byte text file, an AMF header whose
// fourth byte 10 reads as version 1.10, and a two-byte AMF too short to read.
TEST_P(FailureTable, MessageBellAndExitCode) {
  const FailureCase& c = GetParam();
  SorvanteMachine m(fastSettings(c.card));
  m.write("SONG.MOD", song());
  m.write("NOTES.TXT", std::vector<std::uint8_t>(300, 'x'));
  m.write("OLD.AMF", {'A', 'M', 'F', 10, 0, 0});
  m.write("TWO.AMF", {'A', 'M'});
  EXPECT_EQ(m.run(c.words), c.exitCode);
  const std::string expected = std::string(c.message) + "\r\n" + (c.bell ? "\a" : "");
  EXPECT_TRUE(contains(m.text->all, expected)) << m.text->all;
  // In the quiet cases no BEL may appear anywhere in the output, not only after the message.
  if (!c.bell) {
    EXPECT_FALSE(contains(m.text->all, "\a"));
  }
}

// -q does not hide a failure message. -v checks only the version, so OLD.AMF still exits 0 with no
// card, while a MOD under -v is refused with 2. A file too short to read ends the run-time with
// error 100 as the exit code.
INSTANTIATE_TEST_SUITE_P(
    Table, FailureTable,
    ::testing::Values(FailureCase{{"MISSING.MOD"}, pc::SoundCardKind::soundBlasterPro, "module not found", true, 2},
                      FailureCase{{"-q", "MISSING.MOD"}, pc::SoundCardKind::soundBlasterPro, "module not found", true, 2},
                      FailureCase{{"-v", "MISSING.AMF"}, pc::SoundCardKind::soundBlasterPro, "file not found", true, 1},
                      FailureCase{{"-v", "SONG.MOD"}, pc::SoundCardKind::soundBlasterPro, "not an AMF file", true, 2},
                      FailureCase{{"-v", "OLD.AMF"}, pc::SoundCardKind::none, "AMF version 1.10", false, 0},
                      FailureCase{{"-v", "-q", "OLD.AMF"}, pc::SoundCardKind::none, "AMF version 1.10", false, 0},
                      FailureCase{{"-v", "TWO.AMF"}, pc::SoundCardKind::none, "Runtime error 100: disk read error", true, 100},
                      FailureCase{{"SONG.MOD"}, pc::SoundCardKind::none, "error in initializing sound card", true, 1},
                      FailureCase{{"NOTES.TXT"}, pc::SoundCardKind::soundBlasterPro, "error in loading module", false, 3}));

// Without arguments the banner and usage text are printed and the exit code is 0.
TEST(Sorvante, UsageWithoutParameters) {
  SorvanteMachine m;
  EXPECT_EQ(m.run({}), 0);
  EXPECT_TRUE(contains(m.text->all, "Sorvante"));
  EXPECT_TRUE(contains(m.text->all, "Usage : SORVANTE <file name> <options>\r\n\r\nOptions:\r\n\r\n-b<nnnn> : set buffer size\r\n"));
  EXPECT_TRUE(contains(m.text->all, "-x<cmd>  : execute command\r\n"));
}

// OTHER.MOD is never written, yet the run plays SONG.MOD and exits 0. The report shows 4464 bytes
// and 22000 Hz, not the 70000 and 44100 asked for. Playing ends when EscapeWhenSilent presses a
// key after two silent seconds.
TEST(Sorvante, PlaysUntilEscapeWithBothReports) {
  SorvanteMachine m;
  m.write("SONG.MOD", song());
  EXPECT_EQ(m.run({"-b70000", "-f44100", "OTHER.MOD", "SONG.MOD"}), 0);
  const std::string& t = m.text->all;
  EXPECT_TRUE(contains(t, "Processor       : 80486, 386 Support Enabled, Real Mode Detected.\r\n")) << t;
  EXPECT_TRUE(contains(t, "DPMI Version    : 0.90.\r\n"));
  EXPECT_TRUE(contains(t, "Available Memory: 16777216 bytes.\r\nVirtual Memory Supported.\r\n\r\n"));
  EXPECT_TRUE(contains(t, "Sound Card  : Sound Blaster Pro                v3.02\r\n"));
  EXPECT_TRUE(contains(t, "              I/O Address : 0220h - IRQ : 7 - DMA Channel : 1\r\n\r\n"));
  EXPECT_TRUE(contains(t, "Buffer Size : 4464 bytes\r\nFrequency   : 22000 Hz\r\n\r\n"));
  EXPECT_TRUE(contains(t, "Module      : report song                     \r\n"));
  EXPECT_TRUE(contains(t, "              4 channels\r\n              31 instruments\r\n\r\n\r\n"));
  EXPECT_TRUE(contains(t, "Playing... Press <ESC> to exit\r\n"));
  EXPECT_TRUE(t.ends_with("\r\nMusic Stopped."));
}

// -Q drops only the banner and keeps the system report; -q prints nothing at all on a successful
// run.
TEST(Sorvante, QuietRules) {
  SorvanteMachine upper;
  upper.write("SONG.MOD", song());
  EXPECT_EQ(upper.run({"-Q", "SONG.MOD"}), 0);
  EXPECT_FALSE(contains(upper.text->all, "Sorvante"));
  EXPECT_TRUE(contains(upper.text->all, "DPMI Version"));

  SorvanteMachine lower;
  lower.write("SONG.MOD", song());
  EXPECT_EQ(lower.run({"-q", "SONG.MOD"}), 0);
  EXPECT_EQ(lower.text->all, "");
}

// Each setting shows in the report: cpu 3 as 80386, mode v86 as V86 Mode, version 0x0100 as 1.00,
// and 4u << 20 = 4194304 heap bytes. With virtual memory off, the Virtual Memory line is missing,
// so a blank line follows the memory line.
TEST(Sorvante, SystemReportFollowsTheMachine) {
  pc::Settings settings = fastSettings();
  settings.cpu = 3;
  settings.dpmi = pc::DpmiMode::v86;
  settings.dpmiVersion = 0x0100;
  settings.dpmiVirtualMemory = false;
  settings.programHeapBytes = 4u << 20;
  SorvanteMachine m(settings);
  EXPECT_EQ(m.run({"-v", "MISSING.AMF"}), 1);
  EXPECT_TRUE(contains(m.text->all, "Processor       : 80386, 386 Support Enabled, V86 Mode Detected.\r\n"
                                    "DPMI Version    : 1.00.\r\nAvailable Memory: 4194304 bytes.\r\n\r\n"))
      << m.text->all;

  // Without a host on the machine the run-time brings its own, switching from real mode.
  settings.dpmi = pc::DpmiMode::none;
  // cpu 2 reports an 80286 without the 386 Support part.
  settings.cpu = 2;
  SorvanteMachine bare(settings);
  EXPECT_EQ(bare.run({"-v", "MISSING.AMF"}), 1);
  EXPECT_TRUE(contains(bare.text->all, "Processor       : 80286, Real Mode Detected.\r\nDPMI Version    : 0.90.\r\n")) << bare.text->all;
  // INT 2Fh with AX = 1687h is the DPMI installation check, which clears AX when a host answers,
  // so AX still 1687h after the run means none is left.
  pc::Registers r;
  r.ax = 0x1687;
  bare.machine.interrupt(0x2F, r);
  EXPECT_EQ(r.ax, 0x1687);  // and takes it away again
}

// Runs as the command of -x: notes the vectors the shell's world sees while the music plays.
struct VectorProbe : pc::Program {
  // Reads the timer, Ctrl-C and critical-error vectors at the moment the -x command runs. The
  // results go into static fields because the registry's factory makes the probe object and the
  // test reads them after the run.
  int run(pc::Machine& machine, const std::vector<std::string>&) override {
    timer = machine.vector(0x08);
    ctrlC = machine.vector(0x23);
    critical = machine.vector(0x24);
    return 0;
  }
  inline static pc::FarPtr timer, ctrlC, critical;
};

// The vectors are taken before the run, compared with what PROBE saw during playback, and checked
// again after SORVANTE has exited.
TEST(Sorvante, ShellRunsWithTheRuntimeVectorsHandedBackOnly) {
  SorvanteMachine m;
  m.write("SONG.MOD", song());
  pc::programRegistry(m.machine).add("PROBE", [] { return std::make_unique<VectorProbe>(); });
  const pc::FarPtr biosTimer = m.machine.vector(0x08);
  const pc::FarPtr dosCtrlC = m.machine.vector(0x23);
  const pc::FarPtr dosCritical = m.machine.vector(0x24);
  EXPECT_EQ(m.run({"-d", "SONG.MOD", "-xPROBE"}), 0);
  EXPECT_NE(VectorProbe::timer, biosTimer);  // the kit's timer service stays in place
  EXPECT_EQ(VectorProbe::ctrlC, dosCtrlC);
  EXPECT_EQ(VectorProbe::critical, dosCritical);
  // With -x the command runs in place of the -d session, so neither the EXIT prompt nor the
  // playing line is printed.
  EXPECT_FALSE(contains(m.text->all, "Type EXIT"));
  EXPECT_FALSE(contains(m.text->all, "Playing..."));
  EXPECT_TRUE(m.text->all.ends_with("\r\nMusic Stopped."));
  EXPECT_EQ(m.machine.vector(0x08), biosTimer);  // all given back at the end
}

// dir runs through COMSPEC's interpreter while the song plays and lists SONG.MOD at 2,508 bytes.
TEST(Sorvante, DirThroughTheInterpreter) {
  SorvanteMachine m;
  m.write("SONG.MOD", song());
  EXPECT_EQ(m.run({"SONG.MOD", "-xdir"}), 0);
  EXPECT_TRUE(contains(m.text->all, "2,508  SONG.MOD")) << m.text->all;
}

}  // namespace
}  // namespace sorvante::testing
