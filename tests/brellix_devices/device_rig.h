// A machine with the sound hardware, the player's timer and block fetch, and a block source
// that hands out frames made for the test: enough to drive one output device port by port.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "brellix/mixer/mix_frame.h"
#include "brellix/mixer/mixer.h"
#include "brellix/output/block_fetch.h"
#include "brellix/output/device_factories.h"
#include "brellix/output/output_device.h"
#include "brellix/timer/timer_services.h"
#include "pc/devices/sound/sound_hardware.h"
#include "pc/machine.h"
#include "pc/port_bus.h"

namespace brellix::testing {

// A frame whose mono byte is `mono` (left column only).
inline MixFrame monoFrame(std::uint8_t mono) {
  MixFrame f;
  f.words[0] = static_cast<std::int16_t>((mono - 128) * 256);
  return f;
}

class QueuedBlocks : public BlockSource {
 public:
  void add(std::vector<MixFrame> frames, std::uint16_t rateHz) {
    auto& held = frames_.emplace_back(std::move(frames));
    MixBlock block;
    block.busy = 1;
    block.frameCount = static_cast<std::uint16_t>(held.size());
    block.rateHz = rateHz;
    block.frames = held.data();
    blocks_.push_back(block);
  }
  MixBlock* nextFullBlock() override {
    if (next_ >= blocks_.size()) return nullptr;
    return &blocks_[next_++];
  }

 private:
  std::deque<std::vector<MixFrame>> frames_;
  std::deque<MixBlock> blocks_;
  std::size_t next_ = 0;
};

struct DeviceRig {
  explicit DeviceRig(pc::Settings settings = {}) : machine(std::move(settings)) {
    hardware = pc::installSoundHardware(machine, pc::IrqLine{});
    fetch.setSource(&blocks);
  }
  void record() { machine.ports().attachRecorder(&recorder); }
  // Writes to `port` in order.
  std::vector<std::uint8_t> written(std::uint16_t port) const { return recorder.writtenTo(port); }

  pc::PortRecorder recorder;  // first: it outlives every port access of the members below
  pc::Machine machine;
  pc::SoundHardware hardware;
  TimerServices timer{machine};
  BlockFetch fetch{timer};
  OutputServices services{machine, timer, fetch};
  QueuedBlocks blocks;
};

}  // namespace brellix::testing
