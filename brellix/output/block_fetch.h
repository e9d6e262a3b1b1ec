// Hands mixed blocks to the running device at interrupt time: the current block being
// output, the next one already claimed, the frame pointer and frames left, and the underrun
// state that makes timer-driven devices fall back to the tick rate.
#pragma once

#include <cstdint>

#include "brellix/mixer/mix_frame.h"
#include "brellix/mixer/mixer.h"

namespace brellix {

class OutputDevice;
class TimerServices;

class BlockFetch {
 public:
  // The rate timer-driven devices idle at while there is nothing to play.
  static constexpr std::uint16_t kUnderrunRateHz = Mixer::kTickRate;

  explicit BlockFetch(TimerServices& timer) : timer_(timer) {}

  void setDevice(OutputDevice* device) { device_ = device; }
  OutputDevice* device() const { return device_; }
  void setSource(BlockSource* source) { source_ = source; }
  BlockSource* source() const { return source_; }

  // Start device: no blocks, nothing left, underrun until the first frame is taken.
  void reset();

  // Lets go of the current and next block (before their memory is freed): the device
  // underruns from its next frame on.
  void forgetBlocks() {
    current_ = nullptr;
    next_ = nullptr;
    framesLeft_ = 0;
  }

  // Frees the finished block, takes the next one and claims the one after it; returns the
  // frames left in the new current block, or 0 on underrun (and during a nested call).
  std::uint16_t fetchBlock();

  // The output routine contract: the next frame to output, fetching a block when none is
  // left; nullptr (underrun flag set) when there is nothing to play.
  const MixFrame* takeFrame() {
    if (framesLeft_ == 0 && fetchBlock() == 0) {
      underrun_ = 1;
      return nullptr;
    }
    --framesLeft_;
    underrun_ = 0;
    return framePointer_++;
  }

  const MixFrame* framePointer() const { return framePointer_; }
  std::uint16_t framesLeft() const { return framesLeft_; }
  std::uint8_t underrunFlag() const { return underrun_; }
  void setUnderrunFlag(std::uint8_t flag) { underrun_ = flag; }
  std::uint16_t& underrunCount() { return underrunCount_; }
  std::uint16_t deviceRateHz() const { return deviceRateHz_; }
  std::uint16_t lastFrameCount() const { return lastFrameCount_; }
  const MixBlock* currentBlock() const { return current_; }
  const MixBlock* nextBlock() const { return next_; }

 private:
  TimerServices& timer_;
  OutputDevice* device_ = nullptr;
  BlockSource* source_ = nullptr;
  MixBlock* current_ = nullptr;
  MixBlock* next_ = nullptr;
  const MixFrame* framePointer_ = nullptr;
  std::uint16_t framesLeft_ = 0;
  std::uint8_t underrun_ = 1;
  std::uint16_t deviceRateHz_ = 0;
  std::uint16_t lastFrameCount_ = 0;
  std::uint16_t underrunCount_ = 0;
  bool guard_ = false;
};

}  // namespace brellix
