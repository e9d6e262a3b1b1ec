// The card side of playback: a DMA buffer of two halves sent round by the card's DMA channel in
// auto-initialised blocks, the card's interrupt refilling the half that has just played, and
// a watchdog, run from the kit's timer, that starts the transfer again when someone reset the
// DSP or took the channel behind the kit's back.
#pragma once

#include <cstdint>
#include <functional>

#include "pc/machine.h"
#include "soundkit/card_record.h"
#include "soundkit/dma_channel.h"
#include "soundkit/dsp_port.h"

namespace soundkit {

class KitOutput {
 public:
  // Fills `frames` frames at `bytes`: unsigned 8-bit samples, or signed 16-bit ones (`words`).
  using Fill = std::function<void(std::uint8_t* bytes, std::size_t frames, bool words)>;

  static constexpr std::uint32_t kMinimumBufferBytes = 256;
  static constexpr std::uint32_t kMaximumBufferBytes = 0x8000;
  static constexpr std::uint32_t kNormalModeLimit = 23000;  // units per second without high speed

  // `idle` tells whether the music has ended: once both halves hold only what was mixed after
  // that, the transfer halts until `resume`.
  KitOutput(pc::Machine& machine, Fill fill, std::function<bool()> idle);
  ~KitOutput();
  KitOutput(const KitOutput&) = delete;
  KitOutput& operator=(const KitOutput&) = delete;

  // Works out the rate the card really plays for the wanted one (the kit mixes at that rate).
  void configure(const CardRecord& card, std::uint16_t rateHz, std::uint16_t bufferBytes);
  std::uint32_t rateHz() const { return rateHz_; }
  bool stereo() const { return stereo_; }
  std::uint32_t blockBytes() const { return halfBytes_; }

  // Takes the card's interrupt, fills both halves and starts the transfer; false without
  // memory for the buffer.
  bool start();
  void stop();
  bool running() const { return running_; }
  bool halted() const { return halted_; }
  // Starts a halted transfer again (new music to play).
  void resume();
  // The watchdog: called at every tick of the kit's timer.
  void checkTransfer();
  std::uint32_t interrupts() const { return interrupts_; }
  std::uint32_t restarts() const { return restarts_; }

 private:
  void startTransfer();
  void onInterrupt();
  void fillHalf(int half);
  std::uint8_t vectorNumber() const;
  void endOfInterrupt();

  pc::Machine& machine_;
  Fill fill_;
  std::function<bool()> idle_;
  bool halted_ = false;
  int idleFills_ = 0;
  CardRecord card_{};
  DmaBuffer buffer_;
  pc::FarPtr entry_;
  pc::FarPtr previousVector_{};
  bool vectorTaken_ = false;
  bool wasMasked_ = true;
  std::uint8_t savedOutputControl_ = 0;
  bool running_ = false;
  bool stereo_ = false;
  bool dsp4_ = false;
  bool words_ = false;  // 16-bit samples on a word channel
  bool singleCycle_ = false;
  bool highSpeed_ = false;
  std::uint32_t rateHz_ = 0;
  std::uint8_t timeConstant_ = 0;
  std::uint32_t halfBytes_ = 0;
  int nextHalf_ = 0;
  std::uint32_t interrupts_ = 0;
  std::uint32_t restarts_ = 0;
  std::uint32_t watchedInterrupts_ = 0;
  std::uint32_t watchedCount_ = 0;
};

}  // namespace soundkit
