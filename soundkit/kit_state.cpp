// KitInit and the kit's end: detection, the timer service and the program-end hook.
#include "soundkit/kit_state.h"

#include "pc/dos/kernel.h"
#include "soundkit/card_detection.h"
#include "soundkit/sound_kit.h"

namespace soundkit {

KitState::KitState(pc::Machine& machine)
    : machine_(machine),
      heap_(machine.settings().programHeapBytes),
      timer_(machine),
      output_(
          machine,
          [this](std::uint8_t* bytes, std::size_t frames, bool words) {
            // 8-bit frames go straight into the DMA memory. 16-bit ones are rendered into samples_
            // and then split low byte first; for example, -2 (0xFFFE) is written as 0xFE, 0xFF.
            if (!words) return player_.renderUnsigned8(bytes, frames);
            samples_.resize(frames * (output_.stereo() ? 2 : 1));
            player_.renderSigned16(samples_.data(), frames);
            for (std::size_t i = 0; i < samples_.size(); ++i) {
              bytes[2 * i] = static_cast<std::uint8_t>(samples_[i] & 0xFF);
              bytes[2 * i + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(samples_[i]) >> 8);
            }
          },
          [this] { return !player_.sequencer().playing(); }) {
  // The watchdog runs from each timer tick.
  timer_.setWork([this] { output_.checkTransfer(); });
}

KitState::~KitState() {
  shutdown();
  forgetExit();
}

std::int16_t KitState::init(CardRecord& card, std::uint16_t rateHz, std::uint16_t bufferBytes, std::uint8_t options) {
  // A second init first gives back what the first one installed, so the timer and output are not
  // installed twice.
  if (initialised_) shutdown();
  const std::int16_t found = detectCard(machine_, card, (options & option::kDetect) != 0, (options & option::kMono) != 0);
  if (found != result::kOk) return found;
  card_ = card;
  rateHz_ = rateHz;
  bufferBytes_ = bufferBytes;
  options_ = options;
  timer_.install();
  initialised_ = true;
  watchExit();
  return result::kOk;
}

void KitState::removeTimer() { timer_.remove(); }

std::int16_t KitState::openChannels(std::uint8_t count) {
  if (count < 1 || count > 32) return -1;
  channels_ = count;
  // Before output starts, output_.rateHz() is 0, so the requested rate is used; startOutput
  // configures the player again with the card's real rate.
  player_.configure(output_.rateHz() ? output_.rateHz() : rateHz_, channels_, output_.stereo());
  return 0;
}

std::int16_t KitState::startOutput() {
  if (!initialised_) return -1;
  if (output_.running()) return 0;
  output_.configure(card_, rateHz_, bufferBytes_);
  {
    pc::InterruptGuard guard(machine_);
    // Done with interrupts off because the card's interrupt renders through the player.
    player_.configure(output_.rateHz(), channels_, output_.stereo());
  }
  return output_.start() ? 0 : -1;
}

void KitState::play(const ModuleRecord* module, bool loop) {
  {
    pc::InterruptGuard guard(machine_);
    // The interrupt's fill never sees a half-started module; resume then restarts a transfer that
    // halted on silence.
    player_.play(module, loop);
  }
  output_.resume();
}

void KitState::stopPlay() {
  // A machine being switched off gets no interrupt guard; the player is only stopped.
  if (machine_.switchedOff()) {
    player_.stop();
    return;
  }
  pc::InterruptGuard guard(machine_);
  player_.stop();
}

void KitState::closeOutput() { output_.stop(); }

// The timer goes before the output, so the watchdog cannot start the transfer again while it is
// being stopped.
void KitState::shutdown() {
  stopPlay();
  removeTimer();
  closeOutput();
  initialised_ = false;
}

void KitState::watchExit() {
  if (exitAction_) return;
  if (auto* dos = machine_.find<pc::DosKernel>()) {
    exitAction_ = dos->atProgramExit([this] {
      // The action is spent once it runs, so forgetExit in the destructor does not cancel it
      // again.
      exitAction_.reset();
      shutdown();
    });
  }
}

void KitState::forgetExit() {
  if (!exitAction_) return;
  if (auto* dos = machine_.find<pc::DosKernel>()) dos->cancelAtProgramExit(*exitAction_);
  exitAction_.reset();
}

}  // namespace soundkit
