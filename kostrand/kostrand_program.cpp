// Banner, card detection through the sound kit, and the panel.
#include "kostrand/kostrand_program.h"

#include "kostrand/mixer_panel.h"
#include "mixerchip/mixer_chip.h"
#include "pc/console/console.h"
#include "soundkit/sound_kit.h"

namespace kostrand {

namespace {
constexpr const char* kBanner = "KOSTRAND v2.6 - Sound Blaster Pro mixer";
constexpr std::uint16_t kKitRateHz = 22000;
constexpr std::uint16_t kKitBufferBytes = 2048;
constexpr std::uint8_t kKitOptions = 0;  // no detection of other cards: the id names the card
}  // namespace

int Kostrand::run(pc::Machine& machine, const std::vector<std::string>&) {
  pc::Console* con = machine.find<pc::Console>();
  if (con) con->writeLine(kBanner);

  // The kit's state, with the timer service KitInit installs, belongs to this run: it is given
  // back when the kit goes out of scope, since the panel calls none of the kit's closing calls.
  soundkit::SoundKit kit(machine);
  soundkit::CardRecord card{};
  card.id = soundkit::card::kSoundBlasterPro;
  if (kit.KitInit(card, kKitRateHz, kKitBufferBytes, kKitOptions) != soundkit::result::kOk) {
    if (con) con->writeLine("ERROR: Sound Blaster Pro not found");
    return kExitNoCard;
  }

  mixerchip::MixerChip mixer(machine);
  mixer.initialise(mixerchip::kSoundBlasterProMixer, card.ioPort);
  MixerPanel panel(machine, mixer);
  panel.run();
  return 0;
}

}  // namespace kostrand
