// The block fetch of the output routines.
#include "brellix/output/block_fetch.h"

#include "brellix/output/output_device.h"
#include "brellix/timer/timer_services.h"

namespace brellix {

void BlockFetch::reset() {
  current_ = nullptr;
  next_ = nullptr;
  framesLeft_ = 0;
  underrunCount_ = 0;
  // Starts flagged as underrun until takeFrame hands out a frame.
  underrun_ = 1;
}

std::uint16_t BlockFetch::fetchBlock() {
  // A nested call (from an interrupt during a fetch) returns 0 and changes nothing.
  if (guard_) return 0;
  guard_ = true;
  auto take = [this]() -> MixBlock* { return source_ ? source_->nextFullBlock() : nullptr; };

  if (current_) {
    lastFrameCount_ = current_->frameCount;
    // The finished block's frame count is remembered and its busy mark cleared so its memory can
    // be reused.
    current_->busy = 0;
  }
  current_ = next_;
  next_ = take();
  // When no block had been claimed ahead, one is taken now and the next is claimed after it, so a
  // newly available block plays at once.
  if (!current_) {
    current_ = next_;
    if (current_) {
      current_->busy = 1;
      next_ = take();
    }
  }
  if (next_) next_->busy = 1;

  const bool dmaDriven = device_ && device_->dmaDriven();
  if (!current_) {
    // Underruns are counted only for timer-driven devices, and not when the previous block held a
    // single frame.
    if (lastFrameCount_ != 1 && !dmaDriven) ++underrunCount_;
    framesLeft_ = 0;
    if (!dmaDriven) {
      // Keep the timer calling the mixer while there is nothing to play.
      timer_.setTickCountdown(1);
      deviceRateHz_ = kUnderrunRateHz;
      if (device_) device_->setRate(kUnderrunRateHz);
    }
  } else {
    if (deviceRateHz_ != current_->rateHz) {
      deviceRateHz_ = current_->rateHz;
      if (device_) device_->setRate(current_->rateHz);
    }
    framePointer_ = current_->frames;
    framesLeft_ = current_->frameCount;
    // A DMA-driven device gets one frame fewer, but never fewer than 5: 10 becomes 9, while 6 and
    // 3 both become 5.
    if (dmaDriven) framesLeft_ = framesLeft_ > 6 ? static_cast<std::uint16_t>(framesLeft_ - 1) : 5;
  }
  guard_ = false;
  return framesLeft_;
}

}  // namespace brellix
