// PELLORIN's start: banner, card and mixer check, installation.
#include "pellorin/pellorin_program.h"

#include "pc/dos_calls.h"

namespace pellorin {

namespace {
constexpr const char* kBanner = "PELLORIN 1.0 - resident mixer for the Sound Blaster Pro\r\n";
constexpr const char* kNoMixer = "cannot install PELLORIN: Mixer or Sound Card not Found!\r\n";
constexpr const char* kRefused = "PELLORIN already installed, or interrupt $2F busy\r\n";
constexpr const char* kInstalled = "Pellorin is installed. Press Left-Shift and F10 to use it\r\n";
}  // namespace

int Pellorin::run(pc::Machine& machine, const std::vector<std::string>&) {
  pc::dos::print(machine, kBanner);

  card_ = std::make_unique<soundblaster::Card>(machine);
  // Both the card and its mixer chip must answer; otherwise nothing is built or hooked and the
  // program ends with code 2.
  if (!card_->detect() || !card_->mixerCheck()) {
    pc::dos::print(machine, kNoMixer);
    return kNoMixerExitCode;
  }
  registers_ = std::make_unique<CardRegisters>(*card_);
  // The objects are built in this order because each holds a pointer or reference to earlier ones:
  // levels_ uses registers_, and panel_ uses windows_ and levels_.
  levels_ = std::make_unique<MixerLevels>(registers_.get());
  windows_ = std::make_unique<console::WindowLayer>(machine);
  panel_ = std::make_unique<PopUpPanel>(machine, *windows_, *levels_);
  resident_ = std::make_unique<ResidentPopUp>(machine);

  InstallParameters parameters;
  parameters.popUp = [this] { panel_->run(); };
  parameters.multiplexNumber = kMultiplexNumber;
  parameters.hotScanCode = kHotScanCode;
  parameters.hotShiftState = kHotShiftState;
  parameters.installedMessage = [&machine] { pc::dos::print(machine, kInstalled); };
  // Every result other than installed, from a taken multiplex number to a DOS that is too old,
  // gets the same message and exit code 0.
  if (resident_->install(std::move(parameters)) != InstallResult::installed) {
    pc::dos::print(machine, kRefused);
    return 0;
  }
  return 0;
}

}  // namespace pellorin
