// KitInit and the kit's end: detection, the timer service and the program-end hook.
#include "soundkit/kit_state.h"

#include "pc/dos/kernel.h"
#include "soundkit/card_detection.h"
#include "soundkit/sound_kit.h"

namespace soundkit {

KitState::KitState(pc::Machine& machine) : machine_(machine), heap_(machine.settings().programHeapBytes), timer_(machine) {}

KitState::~KitState() {
  shutdown();
  forgetExit();
}

std::int16_t KitState::init(CardRecord& card, std::uint16_t rateHz, std::uint16_t bufferBytes, std::uint8_t options) {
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

void KitState::shutdown() {
  removeTimer();
  initialised_ = false;
}

void KitState::watchExit() {
  if (exitAction_) return;
  if (auto* dos = machine_.find<pc::DosKernel>()) {
    exitAction_ = dos->atProgramExit([this] {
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
