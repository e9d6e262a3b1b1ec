// Assembling machine and host for program runs.
#include "host/virtual_pc.h"

#include <cstdio>

#include "host/audio/audio_connection.h"
#include "host/host_services.h"
#include "host/key_queue.h"
#include "host/mixer_state.h"
#include "host/session.h"
#include "host/terminal.h"
#include "host/terminal_keyboard.h"
#include "host/terminal_screen.h"
#include "host/terminal_title.h"
#include "host/text_capture.h"
#include "host/trace_file.h"
#include "pc/devices/text_video.h"
#include "pc/mouse/mouse_driver.h"
#include "pc/standard_pc.h"

namespace host {

// The host services of one run, serviced from the machine's clock.
struct VirtualPc::Services {
  // The session and the key queue exist in every run and are built from the machine the
  // constructor has just assembled.
  explicit Services(pc::Machine& machine) : session(machine), keys(machine) {}
  HostSession session;
  // Keys wait on the host side until the machine can take them.
  KeyQueue keys;
  // Each optional stays empty until boot() emplaces it, so only the services the settings and the
  // terminal call for join the session.
  std::optional<SignalWatch> signals;
  std::optional<TerminalKeyboard> keyboard;
  std::optional<KeyScriptPlayer> script;
  std::optional<UnattendedEscape> unattended;
  std::optional<Timeout> timeout;
  std::optional<HostClockPacer> pacer;
  std::optional<TerminalTitle> title;
};

// Every check that can refuse the run comes before the session is attached, so a null return
// leaves no host service running. The checks run in this order: settings error, key script, trace
// file, sound, then port claims.
std::unique_ptr<VirtualPc> VirtualPc::boot(PcSetup setup, std::string& error) {
  if (!setup.settings.error.empty()) {
    error = setup.settings.error;
    return nullptr;
  }
  KeyScript script = parseKeyScript(setup.settings.keyScript);
  if (!script.error.empty()) {
    error = "PCSIM_KEYS: " + script.error;
    return nullptr;
  }
  // The trace file is created before the machine exists so that the constructor can attach it
  // ahead of any device or DOS being installed.
  std::unique_ptr<TraceFile> trace;
  if (!setup.settings.traceFile.empty()) {
    std::string traceError;
    trace = TraceFile::create(setup.settings.traceFile, traceError);
    if (!trace) {
      error = "PCSIM_TRACE: " + traceError;
      return nullptr;
    }
  }
  // The constructor is private, which is why this uses new rather than make_unique.
  std::unique_ptr<VirtualPc> pc(new VirtualPc(std::move(setup), std::move(trace)));
  if (!pc->audioError_.empty()) {
    // A recording that was asked for and cannot be made: nothing has run yet.
    error = "PCSIM_SOUND: " + pc->audioError_;
    return nullptr;
  }
  if (pc->audio_->deviceMissing())
    std::fprintf(stderr, "pcsim: no sound device opened, so the sound is not heard (PCSIM_SOUND=wav:FILE records it)\n");
  pc::Machine& machine = *pc->machine_;
  if (!machine.ports().refusedClaims().empty()) {
    const pc::RefusedClaim& refused = machine.ports().refusedClaims().front();
    char ports[64];
    // Only the first refused claim is named: a claim with first 0x220 and count 16 reads
    // 0x220-0x22F.
    std::snprintf(ports, sizeof ports, "0x%X-0x%X", refused.first, refused.first + refused.count - 1);
    error = std::string("PCSIM_SB_BASE: two devices would share ports ") + ports;
    return nullptr;
  }
  const pc::Settings& settings = machine.settings();
  Services& services = *pc->services_;
  // The typing callback holds the raw pointer. It stays usable because the destructor resets the
  // services before any other member goes.
  auto type = [raw = pc.get()](const Chord& chord) { raw->typeChord(chord); };

  if (pc->terminal_) services.session.add(services.signals.emplace(machine));
  // The terminal keyboard is added only when stdin is a terminal, so piped input types no keys.
  if (pc->terminal_ && pc->terminal_->inputIsTerminal()) services.session.add(services.keyboard.emplace(machine, *pc->terminal_, type));
  // A key script wins. The unattended Esc is used only when there is neither a script nor a
  // terminal keyboard.
  if (!script.steps.empty()) services.session.add(services.script.emplace(machine, std::move(script.steps), type));
  else if (!services.keyboard)
    services.session.add(services.unattended.emplace(machine, type, static_cast<pc::Ticks>(settings.unattendedEscSeconds * static_cast<double>(pc::kTicksPerSecond))));
  services.session.add(services.keys);
  // Without a mouse driver in the machine, neither the script nor the keyboard is given a mouse
  // sender.
  if (auto* mouse = machine.find<pc::MouseDriver>()) {
    MouseSender toDriver = [mouse](int column, int row, std::uint8_t buttons) { mouse->report(column, row, buttons); };
    if (services.script) services.script->setMouseSender(toDriver);
    if (services.keyboard) {
      // The terminal reports the mouse only while a program has reset the driver.
      services.keyboard->setMouseSender(toDriver);
      // The terminal pointer is captured only inside the keyboard branch, where a terminal is
      // known to exist.
      mouse->setClaimListener([terminal = pc->terminal_.get()](bool claimed) { terminal->setMouseReporting(claimed); });
    }
  }
  // Seconds become ticks by multiplying by kTicksPerSecond; the cast drops any fractional tick.
  if (settings.timeoutSeconds)
    services.session.add(services.timeout.emplace(machine, static_cast<pc::Ticks>(*settings.timeoutSeconds * static_cast<double>(pc::kTicksPerSecond))));
  // The host-clock pacer is added only for a real-time clock whose audio sink does not already
  // pace the machine.
  if (settings.clock == pc::ClockMode::realtime && !pc->audio_->pacesMachine()) services.session.add(services.pacer.emplace());
  if (pc->screen_) services.session.add(*pc->screen_);
  // A title is written only when stdout is a terminal, and it carries the sound destination text.
  if (pc->terminal_ && pc->terminal_->outputIsTerminal())
    services.session.add(services.title.emplace(machine, *pc->terminal_, *pc->dos_, pc->audio_->destinationText()));
  // Attached once, after every service has been added and every check has passed.
  services.session.attach();
  return pc;
}

// The terminal is created before the machine, so, as a member declared earlier, it outlives it and
// is restored last.
VirtualPc::VirtualPc(PcSetup setup, std::unique_ptr<TraceFile> trace) : setup_(std::move(setup)), trace_(std::move(trace)) {
  if (setup_.hostTerminal) terminal_ = std::make_unique<Terminal>();
  machine_ = std::make_unique<pc::Machine>(setup_.settings);
  pc::Machine& machine = *machine_;
  // Attached before installStandardPc and installDos, so the trace is in place before any device
  // exists.
  if (trace_) trace_->attach(machine);
  pc::installStandardPc(machine);
  // The mixer chip comes up as it was left at the end of the last run.
  if (auto* mixer = machine.find<pc::SoundBlasterMixer>(); mixer && !setup_.settings.mixerState.empty())
    mixerState_ = std::make_unique<MixerState>(*mixer, setup_.settings.mixerState);
  // DOS goes in after the standard PC, and the program registry callback runs only once DOS is
  // installed.
  dos_ = &pc::installDos(machine, setup_.dos);
  if (setup_.programs) setup_.programs(pc::programRegistry(machine));
  machine.environment() = setup_.environment;
  snapshots_ = &machine.add(std::make_unique<pc::ScreenSnapshots>(machine));

  if (terminal_) {
    Terminal& terminal = *terminal_;
    // The first two options both follow whether stdout is a terminal, and resizes are taken from
    // the terminal each time the screen asks.
    TerminalScreen::Options options{terminal.outputIsTerminal(), terminal.outputIsTerminal(), [&terminal] { return terminal.takeResized(); }};
    screen_ = &machine.add(std::make_unique<TerminalScreen>(machine, [&terminal](std::string_view bytes) { terminal.write(bytes); }, options));
  } else {
    // Without a terminal, printed text goes to an in-memory capture; capture_ is set only on this
    // path.
    capture_ = &machine.add(std::make_unique<TextCapture>());
  }
  // Registered before services_ exists, which is why the callback checks services_ before touching
  // the unattended Esc.
  dos_->onProgramEnd([this] {
    // The next program that draws on the screen takes it over afresh.
    if (screen_) screen_->programEnded();
    if (auto* video = machine_->find<pc::TextVideo>()) video->releaseScreen();
    if (auto* mouse = machine_->find<pc::MouseDriver>()) mouse->programEnded();
    // The next program gets the whole unattended time again.
    if (services_ && services_->unattended) services_->unattended->programEnded(machine_->now());
  });

  // A sound failure is stored in audioError_ rather than thrown, so boot() can report it after
  // construction.
  audio_ = AudioConnection::connect(machine, &audioError_);
  // Services are built last, from the fully assembled machine.
  services_ = std::make_unique<Services>(machine);
}

VirtualPc::~VirtualPc() {
  // Services go first, so the host services are detached before the mixer state is saved and the
  // trace is closed.
  services_.reset();
  if (mixerState_) mixerState_->save();
  std::string traceError;
  // A trace that fails to close can only be reported on stderr, since a destructor returns
  // nothing.
  if (trace_ && !trace_->close(traceError)) std::fprintf(stderr, "PCSIM_TRACE: %s\n", traceError.c_str());
  // ports_ is destroyed before machine_, so the machine must stop pointing at the recorder first.
  if (ports_) machine_->ports().attachRecorder(nullptr);
}

void VirtualPc::typeChord(const Chord& chord) {
  // Every chord passed through the typing callback from boot() is counted here, whichever service
  // typed it.
  ++keysTyped_;
  services_->keys.push(chord);
}

pc::PortRecorder& VirtualPc::recordPorts() {
  // The recorder is created and attached once; later calls return the same record.
  if (!ports_) {
    ports_ = std::make_unique<pc::PortRecorder>();
    machine_->ports().attachRecorder(ports_.get());
  }
  return *ports_;
}

int VirtualPc::run(const std::string& programName, const std::vector<std::string>& words) {
  const std::string& directory = setup_.programDirectory;
  std::vector<std::string> args{directory + (directory.ends_with("\\") ? "" : "\\") + programName + ".EXE"};
  args.insert(args.end(), words.begin(), words.end());
  int exitCode = 0;
  try {
    pc::DosKernel::ExecResult result = dos_->execute(programName, args);
    // An exec error is reported as an unknown program with exit code 127.
    if (result.error) {
      std::fprintf(stderr, "%s: no such program on this machine\n", programName.c_str());
      exitCode = kUnknownProgramExitCode;
    } else {
      exitCode = result.exitCode;
    }
  } catch (const pc::PowerOff& off) {
    exitCode = off.exitCode;
    audio_->switchedOff();
  }
  // The screen is flushed on every path that returns, so the last frame reaches the terminal.
  if (screen_) screen_->flush();
  return exitCode;
}

}  // namespace host
