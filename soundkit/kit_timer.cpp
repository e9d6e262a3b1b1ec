// Installing, chaining and removing the kit's timer service.
#include "soundkit/kit_timer.h"

namespace soundkit {

KitTimer::KitTimer(pc::Machine& machine) : machine_(machine) {
  entry_ = machine_.registerHandler([&machine, link = link_](pc::Registers& registers) {
    pc::Registers chained = registers;
    // The handler before (the BIOS's at the bottom) ends the interrupt; with none there the
    // kit does it itself.
    if (machine.isNativeHandler(link->previous)) machine.callFar(link->previous, chained);
    else machine.out8(kPicCommandPort, kEndOfInterrupt);
    if (!link->active) return;
    ++link->interrupts;
    if (link->work) link->work();
  });
}

KitTimer::~KitTimer() {
  remove();
  link_->work = nullptr;
  if (!entryInChain_) machine_.releaseHandler(entry_);
}

void KitTimer::install() {
  if (link_->active) return;
  pc::InterruptGuard guard(machine_);
  link_->previous = machine_.vector(kTimerVector);
  machine_.setVector(kTimerVector, entry_);
  link_->active = true;
}

void KitTimer::remove() {
  if (!link_->active) return;
  link_->active = false;
  if (machine_.switchedOff()) {
    // Nothing more may run on a machine being switched off: the vector goes back, no more.
    if (machine_.vector(kTimerVector) == entry_) machine_.setVector(kTimerVector, link_->previous);
    else entryInChain_ = true;
    return;
  }
  {
    pc::InterruptGuard guard(machine_);
    if (machine_.vector(kTimerVector) == entry_) {
      machine_.setVector(kTimerVector, link_->previous);
    } else {
      // A later program hooked the timer on top of the kit and will call it: the entry stays
      // and only passes interrupts on.
      entryInChain_ = true;
    }
  }
  machine_.out8(kControlPort, kChannel0SquareWave);
  machine_.out8(kChannel0Port, static_cast<std::uint8_t>(kBiosDivisor & 0xFF));
  machine_.out8(kChannel0Port, static_cast<std::uint8_t>(kBiosDivisor >> 8));
}

}  // namespace soundkit
