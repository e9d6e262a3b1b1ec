// Device 6, SoundBlaster Pro (also used on cards with DSP 4.x): 8-bit unsigned stereo through
// DMA from a 3500-byte circular transfer buffer. The DSP plays variable-length blocks that chase
// the buffer's writer; its interrupt (IRQ 7) at each block end starts the next block, and the
// timer runs at the mixer's tick rate, filling the buffer after each mixer call.
#pragma once

#include <cstdint>

#include "brellix/output/output_device.h"
#include "brellix/output/sound_blaster_card.h"

namespace brellix {

class SoundBlasterProDevice : public OutputDevice {
 public:
  static constexpr std::uint16_t kBufferBytes = 3500;
  static constexpr std::uint8_t kWatchdogLimit = 20;
  static constexpr std::uint8_t kWatchdogStop = 100;
  // Frames fewer than this make no DSP block.
  static constexpr std::uint16_t kMinBlockFrames = 10;
  // How long stop waits at most for the interrupt side to acknowledge.
  static constexpr pc::Ticks kStopWait = pc::seconds(1);

  explicit SoundBlasterProDevice(OutputServices& services);
  ~SoundBlasterProDevice() override;

  bool detect() override;
  void start(std::uint16_t rateHz) override;
  void setRate(std::uint16_t rateHz) override;
  std::uint16_t adjustRate(std::uint16_t rateHz) override { return card_.timeConstantRounding(rateHz); }
  bool hasTimerHandler() const override { return true; }
  void timerInterrupt(pc::Registers& registers) override;
  void stop() override;
  void resetTransferBuffer() override;
  void prepare() override { obtainTransferBuffer(); }

  // The buffer's place in the address space (reachable by DMA, not crossing a 64 KB page);
  // found at the first start unless set before.
  void setTransferBuffer(std::uint32_t linear) { bufferStart_ = linear; }
  std::uint32_t transferBuffer() const { return bufferStart_; }
  std::uint32_t writePosition() const { return writePosition_; }
  std::uint16_t pendingFrames() const { return pendingFrames_; }
  std::uint8_t watchdog() const { return watchdog_; }
  SoundBlasterCard& card() { return card_; }

  // Converts fetched frames into the transfer buffer; frames beyond its free space are dropped.
  void fill();
  // Starts the next DSP block over the frames converted since the last one.
  void kick();

 private:
  bool obtainTransferBuffer();
  void interruptHandler(pc::Registers& registers);
  std::uint32_t dmaPosition();

  SoundBlasterCard& card_;
  std::uint32_t bufferStart_ = 0;
  std::uint32_t writePosition_ = 0;
  std::uint16_t pendingFrames_ = 0;
  std::uint8_t watchdog_ = 0;
  std::uint8_t stopRequest_ = 0;
  std::uint8_t stopAcknowledge_ = 0;
  bool vectorSaved_ = false;
  pc::FarPtr savedVector_{};
  pc::FarPtr handlerEntry_{};
};

}  // namespace brellix
