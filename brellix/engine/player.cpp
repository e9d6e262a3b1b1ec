// Playback start and stop, and the periodic entry.
#include "brellix/engine/player.h"

#include "brellix/model/module.h"

namespace brellix {

// Members are built in declaration order, each from earlier ones; mixerLinks uses `devices_`,
// `timer_` and `fetch_`, all built before `mixer_`.
Player::Player(pc::Machine& machine, memory::MemoryPool& blocks)
    : machine_(machine),
      timer_(machine),
      fetch_(timer_),
      services_{machine, timer_, fetch_},
      devices_(services_),
      mixer_(mixerLinks(blocks)),
      sequencer_(mixer_) {}

Player::~Player() {
  // The timer's procedure and the fetch's source are cleared before any member is destroyed.
  timer_.setTickProcedure(nullptr, 0);
  fetch_.setSource(nullptr);
}

MixerLinks Player::mixerLinks(memory::MemoryPool& blocks) {
  MixerLinks links;
  links.adjustRate = [this](std::uint16_t rate) { return devices_.adjustRate(rate); };
  // The mixer decides when the timer starts calling periodicEntry, at Mixer::kTickRate.
  links.installPeriodicEntry = [this] { timer_.setTickProcedure([this] { periodicEntry(); }, Mixer::kTickRate); };
  links.underrunCount = &fetch_.underrunCount();
  links.allocate = [&blocks](std::uint32_t size) { return blocks.allocate(size); };
  links.free = [&blocks](void* block, std::uint32_t size) { blocks.free(block, size); };
  return links;
}

void Player::periodicEntry() {
  // While stopped, only the tick is held at 1; no frame is stepped.
  if (!sequencer_.playing()) {
    sequencer_.setTick(1);
    return;
  }
  // A call arriving during a frame step is dropped, not delayed.
  if (inPeriodicEntry_) return;
  inPeriodicEntry_ = true;
  sequencer_.frameStep();
  inPeriodicEntry_ = false;
}

void Player::startPlayback(Module& module, bool repeatSong) {
  {
    pc::InterruptGuard guard(machine_);
    if (!sequencer_.beginSong(module, repeatSong)) return;
    if (!mixer_.allocateBlocks()) {
      module.loadState = LoadState::outOfMemory;
      stopPlayback();
      return;
    }
    mixer_.resetRing();
    mixer_.clearVoices();
    mixer_.setRate(mixer_.requestedRateHz());
    // Blocks mixed before the first row already have the output rate's size.
    mixer_.refreshBlockGeometry();
  }

  fetch_.setSource(nullptr);
  sequencer_.setPlaying(true);
  // One periodic entry per ring slot runs before the device starts, while the fetch has no source.
  for (int i = 0; i < Mixer::kRingSize; ++i) periodicEntry();

  devices_.startDevice(mixer_.requestedRateHz());
  fetch_.setSource(&mixer_);

  const pc::Ticks giveUp = machine_.now() + kStartWait;
  while (fetch_.underrunFlag() != 0 && machine_.now() < giveUp) machine_.idle();
  // Underruns counted during start-up are cleared before adaptation is switched on.
  fetch_.underrunCount() = 0;
  mixer_.setAdaptationEnabled(true);
}

void Player::stopPlayback() {
  // The sequencer stops and the fetch is detached before the wait, so the periodic entry steps no
  // more frames while the output drains.
  sequencer_.setPlaying(false);
  fetch_.setSource(nullptr);
  machine_.advanceBy(kDrainWait);
  {
    // Whatever the device has not played of the blocks is dropped before they are freed.
    pc::InterruptGuard guard(machine_);
    fetch_.forgetBlocks();
  }
  // Freed only after the fetch has forgotten them.
  mixer_.freeBlocks();
}

}  // namespace brellix
