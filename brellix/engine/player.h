// The playback machinery of BRELLIX in one place: timer services, block fetch, output
// devices, mixer and sequencer, wired to each other; start and stop of playback and the
// mixer's periodic entry that the timer (or the raw-file writer) calls 150 times a second.
#pragma once

#include <cstdint>

#include "brellix/engine/sequencer.h"
#include "brellix/mixer/mixer.h"
#include "brellix/output/block_fetch.h"
#include "brellix/output/device_table.h"
#include "brellix/timer/timer_services.h"
#include "memory/memory_pool.h"
#include "pc/machine.h"

namespace brellix {

class Module;

class Player {
 public:
  // How long start waits for the device to take its first frame (a device that never does
  // must not hang the program).
  static constexpr pc::Ticks kStartWait = pc::milliseconds(500);
  // The pause stop gives a running periodic entry and the output a moment to drain before the
  // blocks are freed (about what an empty loop of 50000 turns takes on a PC of the time). It
  // is part of how long Esc takes to stop the music.
  static constexpr pc::Ticks kDrainWait = pc::milliseconds(10);

  // Mix blocks come from `blocks`.
  Player(pc::Machine& machine, memory::MemoryPool& blocks);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Selects device `number` (1..8); any other number keeps the current one.
  void selectDevice(int number) { devices_.selectDevice(number, mixer_.requestedRateHz()); }
  void setRate(std::uint16_t requestedHz) { mixer_.setRate(requestedHz); }
  void setMasterVolume(std::uint8_t volume) { mixer_.setAllMasterVolumes(volume); }

  // Starts the song and its output; a module without a playable order, or no memory for the
  // mix blocks (loadState "out of memory"), plays nothing.
  void startPlayback(Module& module, bool repeatSong);
  void stopPlayback();
  // The mixer's periodic entry: one frame step when playing, guarded against re-entry.
  void periodicEntry();

  void pollDevice() { devices_.pollDevice(); }
  void stopDevice() { devices_.stopDevice(); }

  pc::Machine& machine() { return machine_; }
  TimerServices& timer() { return timer_; }
  BlockFetch& fetch() { return fetch_; }
  DeviceTable& devices() { return devices_; }
  Mixer& mixer() { return mixer_; }
  Sequencer& sequencer() { return sequencer_; }

 private:
  MixerLinks mixerLinks(memory::MemoryPool& blocks);

  pc::Machine& machine_;
  TimerServices timer_;
  BlockFetch fetch_;
  OutputServices services_;
  DeviceTable devices_;
  Mixer mixer_;
  Sequencer sequencer_;
  bool inPeriodicEntry_ = false;
};

}  // namespace brellix
