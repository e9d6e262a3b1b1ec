// Ring, rate negotiation and voice parameters of the mixer.
#include "brellix/mixer/mixer.h"

#include <cstring>

namespace brellix {

// Every channel starts at master volume 255 and enabled.
Mixer::Mixer(MixerLinks links) : links_(std::move(links)) {
  masterVolume_.fill(255);
  channelEnable_.fill(1);
}

Mixer::~Mixer() { freeBlocks(); }

void Mixer::setRate(std::uint16_t requestedHz) {
  std::uint16_t accepted = 0;
  for (;;) {
    // Example: if the device answers 45000, the request drops to 44900, and so on, until the
    // accepted rate lies within 1000..44000 Hz.
    requestedRateHz_ = requestedHz;
    accepted = links_.adjustRate(requestedHz);
    if (accepted > kMaxOutputRateHz) {
      requestedHz = static_cast<std::uint16_t>(requestedHz - kRateStepHz);
    } else if (accepted < kMinOutputRateHz) {
      requestedHz = static_cast<std::uint16_t>(requestedHz + kRateStepHz);
    } else {
      break;
    }
  }
  // The periodic entry is reinstalled only when the accepted rate actually changes.
  if (accepted != outputRateHz_) {
    outputRateHz_ = accepted;
    if (links_.installPeriodicEntry) links_.installPeriodicEntry();
  }
}

void Mixer::adaptRate() {
  // The underrun count is cleared here, so only new underruns lead to a further reduction.
  if (!adaptationEnabled_ || !links_.underrunCount || *links_.underrunCount == 0) return;
  *links_.underrunCount = 0;
  std::uint16_t candidate = outputRateHz_;
  // The rate nearest to 0 is the device's lowest, and it bounds the search.
  const std::uint16_t lowest = links_.adjustRate(0);
  std::uint16_t requested = requestedRateHz_;
  // The request drops 100 Hz at a time until the device's nearest rate flips to a different one. A
  // device with coarse rate steps may need many steps.
  while (candidate == outputRateHz_ && candidate != lowest) {
    requested = static_cast<std::uint16_t>(requested - kRateStepHz);
    candidate = links_.adjustRate(requested);
  }
  setRate(requested);
}

void Mixer::refreshBlockGeometry() {
  // Example: 22050 Hz gives 441 frames per 1/50 s block, and higher rates are capped at 880.
  std::uint16_t frames = static_cast<std::uint16_t>(outputRateHz_ / kBlocksPerSecond);
  framesPerBlock_ = frames > kMaxFramesPerBlock ? kMaxFramesPerBlock : frames;
  blockRateHz_ = outputRateHz_;
}

void Mixer::clearVoices() { voices_.fill(Voice{}); }

void Mixer::startVoice(int channel, const VoiceSource* source) { brellix::startVoice(voices_[index(channel)], source); }

std::uint16_t Mixer::updateVoice(int channel, std::uint8_t volume, std::uint16_t& period, std::uint16_t rateNumerator,
                                 std::uint16_t rateDenominator, bool hasSample, std::uint8_t channelCount) {
  Voice& v = voices_[index(channel)];
  // channelEnable_ overrides the voice's enable flag every tick.
  if (channelEnable_[index(channel)]) {
    v.flags |= Voice::kEnabled;
  } else {
    v.flags &= static_cast<std::uint8_t>(~Voice::kEnabled);
  }
  v.level = voiceLevel(masterVolume_[index(channel)], volume, channelCount);
  // A period of 0 would give no valid step, so 1 is used and written back to the caller.
  if (period == 0) period = 1;
  std::uint16_t scaled = hasSample ? scaledPeriodOf(period, rateNumerator, rateDenominator) : period;
  VoiceStep step = voiceStep(scaled, blockRateHz_);
  v.stepFraction = step.fraction;
  v.stepInteger = step.integer;
  return scaled;
}

bool Mixer::allocateBlocks() {
  freeBlocks();
  for (MixBlock& b : blocks_) {
    void* memory = links_.allocate ? links_.allocate(kMixBlockBytes) : nullptr;
    if (!memory) {
      // Allocation is all or nothing: one failure frees the buffers already obtained.
      freeBlocks();
      return false;
    }
    std::memset(memory, 0, kMixBlockBytes);
    b = MixBlock{};
    b.frames = static_cast<MixFrame*>(memory);
  }
  // The fresh buffers are zeroed, so every column is known to be zero for a whole block.
  for (auto& columns : zeroFrames_) columns.fill(kMaxFramesPerBlock);
  return true;
}

void Mixer::freeBlocks() {
  for (MixBlock& b : blocks_) {
    if (b.frames && links_.free) links_.free(b.frames, kMixBlockBytes);
    b = MixBlock{};
  }
  for (auto& columns : zeroFrames_) columns.fill(0);
}

void Mixer::resetRing() {
  producer_ = 0;
  consumer_ = 0;
  ringFull_ = false;
}

bool Mixer::produceBlock(std::uint8_t channelCount) {
  MixBlock& b = blocks_[static_cast<std::size_t>(producer_)];
  // A block is unusable both while the consumer still holds it and before buffers exist.
  if (b.busy || !b.frames) {
    ringFull_ = true;
    return false;
  }
  ringFull_ = false;
  std::span<MixFrame> frames(b.frames, framesPerBlock_);
  int channels = channelCount > kMixChannels ? kMixChannels : channelCount;
  auto& zeroFrames = zeroFrames_[static_cast<std::size_t>(producer_)];
  for (int c = 1; c <= channels; ++c) {
    std::uint16_t& zero = zeroFrames[static_cast<std::size_t>(c - 1)];
    // A silent voice clears only the frames past the known-zero count, and the returned count is
    // kept for next time.
    zero = static_cast<std::uint16_t>(mixVoice(voices_[index(c)], frames, c - 1, zero));
  }
  std::uint16_t live = 0;
  for (std::size_t c = 0; c < kMixChannels; ++c)
    if (zeroFrames[c] < framesPerBlock_) live = static_cast<std::uint16_t>(live | (1u << c));
  b.frameCount = framesPerBlock_;
  b.rateHz = blockRateHz_;
  b.wordsPerFrame = kMixChannels;
  b.wordSizeCode = 1;
  b.liveColumns = live;
  // busy hands the block to the consumer, and produceBlock will not touch it again until busy is
  // cleared.
  b.busy = 1;
  producer_ = (producer_ + 1) % kRingSize;
  return true;
}

MixBlock* Mixer::nextFullBlock() {
  MixBlock& b = blocks_[static_cast<std::size_t>(consumer_)];
  // The block stays busy after it is handed out; only clearing busy makes it free for the producer
  // again.
  if (!b.busy) return nullptr;
  consumer_ = (consumer_ + 1) % kRingSize;
  return &b;
}

}  // namespace brellix
