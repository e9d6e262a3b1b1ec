// One virtual PC assembled for running programs, the same way for the executables and the
// tests: the settings, the standard PC, DOS, the program registry, and the host side (the
// terminal or an in-memory text capture, the sound sink the settings name, the key script or
// the unattended Esc, the timeout and pacing).
//
//   host::PcSetup setup;
//   setup.settings.clock = pc::ClockMode::fast;
//   setup.settings.sound = "none";
//   setup.dos.currentDirectory = folder;
//   setup.programs = [](pc::ProgramRegistry& r) { r.add("BRELLIX", ...); };
//   std::string error;
//   auto pc = host::VirtualPc::boot(setup, error);     // null and `error` for bad settings
//   pc->screenSnapshots().takeAt(pc::seconds(3));
//   int code = pc->run("BRELLIX", {"-d8", "SONG.MOD"});
//   pc->text().lines();                                  // what the program printed
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/key_script.h"
#include "pc/dos/kernel.h"
#include "pc/machine.h"
#include "pc/program.h"
#include "pc/screen_snapshots.h"

namespace host {

using ProgramRegistration = std::function<void(pc::ProgramRegistry&)>;

class AudioConnection;
class MixerState;
class Terminal;
class TerminalScreen;
class TextCapture;
class TraceFile;

struct PcSetup {
  // Everything PCSIM_* sets: card, video, memory, clock, sound sink (`sound`), key script
  // (`keyScript`), timeout.
  pc::Settings settings;
  // Drive C: and the current directory.
  pc::DosOptions dos;
  ProgramRegistration programs;
  // The environment programs see.
  std::map<std::string, std::string> environment;
  // Where the programs' own executables are; DOS gives a program "<directory>\<NAME>.EXE".
  std::string programDirectory = "C:\\";
  // true: the host's terminal shows the text (stdout) and types the keys (stdin when it is a
  // terminal), and SIGINT, SIGTERM and SIGHUP switch the machine off. false: the text is kept
  // in memory (text()) and only the key script or the unattended Esc type.
  bool hostTerminal = false;
};

class VirtualPc {
 public:
  // Null with `error` set ("PCSIM_KEYS: ...", "PCSIM_TRACE: ...") when a setting cannot be
  // used (Settings::error) or the WAV file `sound` names cannot be created. With sound `auto`
  // and no sound device that opens, one line on stderr says that nothing is heard, and the
  // machine plays nowhere. With `settings.traceFile` the machine's port accesses, interrupts
  // and DOS and BIOS calls are written there from its start.
  static std::unique_ptr<VirtualPc> boot(PcSetup setup, std::string& error);
  ~VirtualPc();
  VirtualPc(const VirtualPc&) = delete;
  VirtualPc& operator=(const VirtualPc&) = delete;

  // Runs `programName` as DOS starts it, with `words` (DOS words) after its path. Returns its
  // exit code, the code the machine was switched off with, or 127 (reported on stderr) when
  // no program has that name.
  int run(const std::string& programName, const std::vector<std::string>& words);

  pc::Machine& machine() { return *machine_; }
  pc::DosKernel& dos() { return *dos_; }
  // The text the programs printed (without a host terminal).
  const TextCapture& text() const { return *capture_; }
  // Snapshots of the text screen at chosen virtual times.
  pc::ScreenSnapshots& screenSnapshots() { return *snapshots_; }
  // Starts recording every port access (from now on) and returns the record.
  pc::PortRecorder& recordPorts();
  // Keys the key script and the unattended Esc typed.
  int keysTyped() const { return keysTyped_; }

  static constexpr int kUnknownProgramExitCode = 127;

 private:
  struct Services;
  VirtualPc(PcSetup setup, std::unique_ptr<TraceFile> trace);
  void typeChord(const Chord& chord);

  PcSetup setup_;
  // Members go in reverse: the host services detach first, then the sound sink is completed,
  // then the machine (whose screen shows to the end) goes, and the terminal is restored last.
  std::unique_ptr<Terminal> terminal_;
  std::unique_ptr<pc::Machine> machine_;
  std::unique_ptr<TraceFile> trace_;
  pc::DosKernel* dos_ = nullptr;
  TextCapture* capture_ = nullptr;
  TerminalScreen* screen_ = nullptr;
  pc::ScreenSnapshots* snapshots_ = nullptr;
  std::unique_ptr<pc::PortRecorder> ports_;
  std::unique_ptr<MixerState> mixerState_;
  std::unique_ptr<AudioConnection> audio_;
  std::string audioError_;
  std::unique_ptr<Services> services_;
  int keysTyped_ = 0;
};

}  // namespace host
