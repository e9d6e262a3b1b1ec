// The program's steps, from the banner to "Music Stopped.".
#include "sorvante/program.h"

#include <optional>

#include "console/number_text.h"
#include "mixerchip/mixer_chip.h"
#include "pc/console/console.h"
#include "pc/dos_calls.h"
#include "sorvante/colour_write.h"
#include "sorvante/program_text.h"
#include "sorvante/readers/load_module.h"
#include "sorvante/run_settings.h"
#include "sorvante/runtime_vectors.h"
#include "sorvante/system_report.h"
#include "soundkit/sound_kit.h"

namespace sorvante {

namespace {

// The byte readKey returns for the Esc key; only this value ends waitForEscape.
constexpr std::uint8_t kEscape = 27;
constexpr std::uint8_t kKitOptions = soundkit::option::kDetect | soundkit::option::kSixteenBitMixing;

// A fixed-width column of a zero-padded name field: zero bytes show as blanks.
std::string nameColumn(const char* field, std::size_t size) {
  // The string is built from exactly `size` bytes, so a field without a terminating zero is never
  // read past its end, and zeros inside it are kept until the loop turns them into blanks.
  std::string text(field, size);
  for (char& c : text)
    if (c == '\0') c = ' ';
  return console::fixedWidth(text, 32);
}

// Tells only whether the file opens for reading; the handle is closed again at once, so nothing
// stays open when the kit is set up.
bool fileOpens(pc::Machine& machine, const std::string& name) {
  // An empty name fails without any DOS call.
  if (name.empty()) return false;
  pc::dos::Result opened = pc::dos::open(machine, name, pc::dos::OpenMode::read);
  if (!opened.ok()) return false;
  pc::dos::close(machine, opened.value);
  return true;
}

class Run {
 public:
  Run(pc::Machine& machine, pc::Console& console) : machine_(machine), console_(console), kit_(machine), runtime_(machine) {}

  // `parameters` no longer holds the program name, which Sorvante::run drops.
  int run(const std::vector<std::string>& parameters) {
    // The banner and usage go through a writer that ignores -q, because the settings have not been
    // read yet.
    ColourWriter loud(console_, false);
    if (bannerWanted(parameters))
      for (const char* text : kBanner) loud.write(text);
    // With no parameters at all only the usage is shown, and the exit code is 0.
    if (parameters.empty()) {
      for (const char* text : kUsage) loud.write(text);
      return kExitNormal;
    }
    settings_ = readParameters(parameters);
    // writer_ exists only from here on, so its quiet flag follows -q; every later use of writer_
    // depends on this order.
    writer_.emplace(console_, settings_.quiet);

    // The session object lives until run returns, so it spans the version check or the whole
    // playback.
    DpmiSession dpmi(machine_);
    for (const std::string& text : systemReportTexts(dpmi.facts())) writer_->write(text);
    if (settings_.versionOnly) return showAmfVersion();
    return play();
  }

 private:
  // A fatal condition: a plain line, the bell, and the code.
  int fatal(const char* message, int code) {
    console_.writeLine(message);
    console_.writeChar('\a');
    return code;
  }

  int showAmfVersion() {
    // An empty file name is treated as not found without asking DOS.
    pc::dos::Result opened = settings_.moduleFile.empty() ? pc::dos::Result{0, pc::dos::kFileNotFound}
                                                          : pc::dos::open(machine_, settings_.moduleFile, pc::dos::OpenMode::read);
    if (!opened.ok()) return fatal(kFileNotFound, kExitCardOrMissingAmf);
    std::uint8_t bytes[4] = {};
    pc::dos::Result got = pc::dos::read(machine_, opened.value, bytes, 3);
    int code = kExitNormal;
    // A file shorter than three bytes or a failed read gives exit code 100.
    if (!got.ok() || got.value < 3) {
      code = fatal(kReadFailed, kExitReadError);
    } else if (bytes[0] != 'A' || bytes[1] != 'M' || bytes[2] != 'F') {
      code = fatal(kNotAmf, kExitModuleMissingOrNotAmf);
    } else if (got = pc::dos::read(machine_, opened.value, bytes + 3, 1); !got.ok() || got.value < 1) {
      code = fatal(kReadFailed, kExitReadError);
    } else {
      console_.writeLine("AMF version 1." + console::zeroPadded(bytes[3], 2));
    }
    // The code is kept instead of returned early so the handle is closed on every path after a
    // successful open.
    pc::dos::close(machine_, opened.value);
    return code;
  }

  int play() {
    capForPlay(settings_);
    // The module file is checked before the card is initialised, so a missing module exits with 2
    // without touching the card.
    if (!fileOpens(machine_, settings_.moduleFile)) return fatal(kModuleNotFound, kExitModuleMissingOrNotAmf);
    soundkit::CardRecord card{};
    if (kit_.KitInit(card, settings_.mixRateHz, settings_.bufferBytes, kKitOptions) != 0) return fatal(kCardFailed, kExitCardOrMissingAmf);

    LoadOutcome loaded = LoadModule(machine_, kit_, settings_.moduleFile, settings_.skipUnused != 0);
    // Any nonzero result ends the run with code 3; the kit is closed in the same order as after
    // playback, but without KitStop because playing never started.
    if (loaded.result != 0) {
      console_.writeLine(kLoadFailed);
      kit_.KitRemoveTimer();
      kit_.KitCloseOutput();
      kit_.KitClosePlayer();
      return kExitNotLoaded;
    }
    soundkit::ModuleRecord& module = *loaded.module;
    kit_.KitOpenChannels(module.channelCount);
    // Only a Sound Blaster Pro whose card record reports a mixer gets its output filter set to 0
    // and its stereo switch to 1.
    if (card.mixer != 0 && card.id == soundkit::card::kSoundBlasterPro) {
      mixerchip::MixerChip mixer(machine_);
      mixer.initialise(mixerchip::kSoundBlasterProMixer, card.ioPort);
      mixer.set(mixerchip::kOutputFilter, 0);
      mixer.set(mixerchip::kStereoSwitch, 1);
    }
    // The report goes through writer_, so -q hides it.
    for (const std::string& text : cardReportTexts(card, settings_.bufferBytes, settings_.mixRateHz, module)) writer_->write(text);

    kit_.KitStartOutput();
    kit_.KitPlay(&module, settings_.loopMode);
    // Both branches block while the music plays in the background; the teardown below runs once
    // they return.
    if (settings_.shell) runShell();
    else waitForEscape();

    kit_.KitStop();
    kit_.KitRemoveTimer();
    kit_.KitCloseOutput();
    kit_.KitClosePlayer();
    writer_->write(kMusicStopped);
    return kExitNormal;
  }

  void runShell() {
    std::string commandLine;
    // Without a command the interpreter gets an empty command line and stays interactive; with
    // one, "/C" makes it run the command and return.
    if (settings_.shellCommand.empty()) writer_->write(kTypeExit);
    else commandLine = "/C " + settings_.shellCommand;
    const auto comspec = machine_.environment().find("COMSPEC");
    // The runtime hands back before the exec and takes over after it, even when COMSPEC is missing
    // and nothing runs.
    runtime_.handBack();
    // A missing or empty COMSPEC skips the exec, so runShell returns at once and the music stops.
    if (comspec != machine_.environment().end() && !comspec->second.empty())
      pc::dos::exec(machine_, comspec->second, commandLine);
    runtime_.takeOver();
  }

  void waitForEscape() {
    writer_->write(kPlaying);
    for (;;) {
      const std::uint8_t key = console_.readKey();
      if (key == kEscape) return;
      // Extended keys arrive as 0 followed by a second byte; reading that byte here keeps it from
      // being compared with Esc.
      if (key == 0) console_.readKey();  // the second byte of an extended key
    }
  }

  pc::Machine& machine_;
  pc::Console& console_;
  soundkit::SoundKit kit_;
  RuntimeVectors runtime_;
  RunSettings settings_;
  // Optional because it can only be built after the settings, and with them the quiet flag, are
  // known.
  std::optional<ColourWriter> writer_;
};

}  // namespace

std::vector<std::string> cardReportTexts(const soundkit::CardRecord& card, std::uint16_t bufferBytes, std::uint16_t mixRateHz,
                                         const soundkit::ModuleRecord& module) {
  // Fourteen blanks match the visible width of "Module      : " once the colour codes are removed,
  // so the size, channel and instrument lines line up under the module name.
  const std::string indent(14, ' ');
  return {
      "|BSound Card  |E: |C" + nameColumn(card.name, sizeof(card.name)) + "|E v" + console::numberToText(card.version >> 8) + "." +
          console::zeroPadded(card.version & 0xFF, 2) + "\\n",
      "|B              I/O Address |E: |C" + console::hexWord(card.ioPort) + "h|7 - |BIRQ |E: |C" + console::numberToText(card.irq) +
          "|7 - |BDMA Channel |E: |C" + console::numberToText(card.dmaChannel) + "|7\\n\\n",
      "|BBuffer Size |E: |C" + console::numberToText(bufferBytes) + " bytes\\n",
      "|BFrequency   |E: |C" + console::numberToText(mixRateHz) + " Hz\\n\\n",
      "|BModule      |E: |D" + nameColumn(module.name, sizeof(module.name)) + "\\n",
      indent + console::numberToText(static_cast<std::int32_t>(module.size)) + " bytes\\n",
      indent + console::numberToText(module.channelCount) + " channels\\n",
      indent + console::numberToText(module.instrumentCount) + " instruments|7\\n\\n\\n",
  };
}

int Sorvante::run(pc::Machine& machine, const std::vector<std::string>& args) {
  // Without a console the run ends with exit code 1.
  pc::Console* console = machine.find<pc::Console>();
  if (!console) return kExitCardOrMissingAmf;
  Run run(machine, *console);
  // The first argument is dropped only when there is one.
  return run.run(std::vector<std::string>(args.begin() + (args.empty() ? 0 : 1), args.end()));
}

}  // namespace sorvante
