// Assembling machine and host for one program run.
#include "host/boot.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "host/argument_paths.h"
#include "host/audio/audio_connection.h"
#include "host/host_services.h"
#include "host/key_queue.h"
#include "host/key_script.h"
#include "host/session.h"
#include "host/terminal.h"
#include "host/terminal_keyboard.h"
#include "host/terminal_screen.h"
#include "pc/dos/kernel.h"
#include "pc/machine.h"
#include "pc/settings.h"

#include "pc/devices/text_video.h"
#include "pc/standard_pc.h"

namespace host {

namespace {

constexpr int kUnknownProgramExitCode = 127;
constexpr int kBadSettingsExitCode = 2;

}  // namespace

std::string programDirectory() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "C:\\";
  return dosDirectoryOf(exe.parent_path().string());
}

std::string defaultComspec() {
  std::string directory = programDirectory();
  return directory + (directory.ends_with("\\") ? "" : "\\") + "PCSIM.EXE";
}

int runExecutable(const std::string& programName, int argc, char** argv, const ProgramRegistration& registerPrograms) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.push_back(dosArgument(argv[i]));
  return runProgram(programName, words, registerPrograms);
}

int runProgram(const std::string& programName, const std::vector<std::string>& words, const ProgramRegistration& registerPrograms) {
  pc::Settings settings = pc::Settings::fromProcessEnvironment();
  KeyScript script = parseKeyScript(settings.keyScript);
  if (!script.error.empty()) {
    std::fprintf(stderr, "PCSIM_KEYS: %s\n", script.error.c_str());
    return kBadSettingsExitCode;
  }
  std::signal(SIGPIPE, SIG_IGN);  // a closed output pipe ends the text, not the program

  // Declared in this order so that they go in reverse: the machine (with its screen) before
  // the terminal is restored.
  Terminal terminal;
  pc::Machine machine(settings);
  pc::installStandardPc(machine);
  pc::DosKernel& dos = pc::installDos(machine);
  registerPrograms(pc::programRegistry(machine));
  machine.environment() = pc::processEnvironment();
  if (!machine.environment().count("COMSPEC")) machine.environment()["COMSPEC"] = defaultComspec();

  TerminalScreen::Options screenOptions{terminal.outputIsTerminal(), terminal.outputIsTerminal(), [&terminal] { return terminal.takeResized(); }};
  auto& screen = machine.add(std::make_unique<TerminalScreen>(machine, [&terminal](std::string_view bytes) { terminal.write(bytes); }, screenOptions));
  dos.onProgramEnd([&screen, &machine] {
    // The next program that draws on the screen takes it over afresh.
    screen.programEnded();
    if (auto* video = machine.find<pc::TextVideo>()) video->releaseScreen();
  });

  std::string audioError;
  std::unique_ptr<AudioConnection> audio = AudioConnection::connect(machine, &audioError);
  if (!audioError.empty()) std::fprintf(stderr, "PCSIM_SOUND: %s\n", audioError.c_str());

  // Keys wait on the host side until the machine can take them.
  KeyQueue keyQueue(machine);
  auto send = [&keyQueue](const Chord& chord) { keyQueue.push(chord); };
  HostSession session(machine);
  SignalWatch signals(machine);
  session.add(signals);
  std::optional<TerminalKeyboard> keyboard;
  if (terminal.inputIsTerminal()) session.add(keyboard.emplace(machine, terminal, send));
  std::optional<KeyScriptPlayer> player;
  std::optional<UnattendedEscape> unattended;
  if (!script.steps.empty()) session.add(player.emplace(machine, std::move(script.steps), send));
  else if (!terminal.inputIsTerminal()) session.add(unattended.emplace(machine, send));
  session.add(keyQueue);
  std::optional<Timeout> timeout;
  if (settings.timeoutSeconds) session.add(timeout.emplace(machine, static_cast<pc::Ticks>(*settings.timeoutSeconds * static_cast<double>(pc::kTicksPerSecond))));
  std::optional<HostClockPacer> pacer;
  if (settings.clock == pc::ClockMode::realtime && !audio->pacesMachine()) session.add(pacer.emplace());
  session.add(screen);
  session.attach();

  std::vector<std::string> args{programDirectory() + "\\" + programName + ".EXE"};
  if (args[0].starts_with("C:\\\\")) args[0].erase(2, 1);
  args.insert(args.end(), words.begin(), words.end());
  int exitCode = 0;
  try {
    pc::DosKernel::ExecResult result = dos.execute(programName, args);
    if (result.error) {
      std::fprintf(stderr, "%s: no such program on this machine\n", programName.c_str());
      exitCode = kUnknownProgramExitCode;
    } else {
      exitCode = result.exitCode;
    }
  } catch (const pc::PowerOff& off) {
    exitCode = off.exitCode;
    audio->switchedOff();
  }
  screen.flush();
  return exitCode;
}

}  // namespace host
