// Everything one SoundKit owns: its heap, the card it found, the services it installed on the
// machine and the player.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pc/machine.h"
#include "soundkit/card_record.h"
#include "soundkit/kit_heap.h"
#include "soundkit/kit_output.h"
#include "soundkit/kit_player.h"
#include "soundkit/kit_timer.h"
#include "soundkit/module_record.h"

namespace soundkit {

class KitState {
 public:
  explicit KitState(pc::Machine& machine);
  ~KitState();
  KitState(const KitState&) = delete;
  KitState& operator=(const KitState&) = delete;

  std::int16_t init(CardRecord& card, std::uint16_t rateHz, std::uint16_t bufferBytes, std::uint8_t options);
  // Gives back everything init and the output installed, in the closing calls' order.
  void shutdown();
  void removeTimer();
  std::int16_t openChannels(std::uint8_t count);
  std::int16_t startOutput();
  void play(const ModuleRecord* module, bool loop);
  void stopPlay();
  void closeOutput();

  pc::Machine& machine() { return machine_; }
  KitHeap& heap() { return heap_; }
  KitTimer& timer() { return timer_; }
  KitPlayer& player() { return player_; }
  KitOutput& output() { return output_; }
  bool initialised() const { return initialised_; }
  const CardRecord& card() const { return card_; }
  std::uint16_t rateHz() const { return rateHz_; }
  std::uint16_t bufferBytes() const { return bufferBytes_; }
  std::uint8_t options() const { return options_; }

 private:
  void watchExit();
  void forgetExit();

  pc::Machine& machine_;
  KitHeap heap_;
  KitTimer timer_;
  bool initialised_ = false;
  CardRecord card_{};
  std::uint16_t rateHz_ = 0;
  std::uint16_t bufferBytes_ = 0;
  std::uint8_t options_ = 0;
  int channels_ = kMaxChannels;
  KitPlayer player_;
  std::vector<std::int16_t> samples_;  // a 16-bit block on its way to the DMA buffer
  KitOutput output_;
  std::optional<std::uint32_t> exitAction_;
};

}  // namespace soundkit
