// Everything one SoundKit owns: its heap, the card it found, the services it installed on the
// machine and the player.
#pragma once

#include <cstdint>

#include "pc/machine.h"
#include "soundkit/card_record.h"
#include "soundkit/kit_heap.h"
#include "soundkit/module_record.h"

namespace soundkit {

class KitState {
 public:
  explicit KitState(pc::Machine& machine);
  ~KitState();
  KitState(const KitState&) = delete;
  KitState& operator=(const KitState&) = delete;

  pc::Machine& machine() { return machine_; }
  KitHeap& heap() { return heap_; }

 private:
  pc::Machine& machine_;
  KitHeap heap_;
};

}  // namespace soundkit
