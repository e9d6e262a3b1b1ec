// The software mixer: sixteen voices, the ring of three MixBlocks handed to the output
// device, the translation of channel volume and period into voice level and step, and the
// output rate with its negotiation and automatic reduction.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "brellix/mixer/mix_frame.h"
#include "brellix/mixer/voice.h"

namespace brellix {

// Where the ring's blocks come from and what the mixer asks of the output side.
struct MixerLinks {
  // The selected device's adjustRate: the nearest rate it can really produce.
  std::function<std::uint16_t(std::uint16_t)> adjustRate;
  // Installs the periodic entry as the timer's tick procedure at kTickRate calls per second.
  std::function<void()> installPeriodicEntry;
  // Counted by the block fetch, read and cleared by the rate adaptation.
  std::uint16_t* underrunCount = nullptr;
  // Block buffer memory (kMixBlockBytes each); allocate returns nullptr when out of memory.
  std::function<void*(std::uint32_t)> allocate;
  std::function<void(void*, std::uint32_t)> free;
};

// Gives the output side the next full block: the block source of the block fetch.
class BlockSource {
 public:
  virtual ~BlockSource() = default;
  virtual MixBlock* nextFullBlock() = 0;
};

class Mixer : public BlockSource {
 public:
  static constexpr std::uint8_t kTickRate = 3 * kBlocksPerSecond;  // 150 periodic-entry calls per second
  static constexpr std::uint16_t kMinOutputRateHz = 1000;
  static constexpr std::uint16_t kRateStepHz = 100;
  static constexpr std::uint16_t kDefaultRequestedRateHz = 12000;
  static constexpr int kRingSize = 3;

  explicit Mixer(MixerLinks links);
  ~Mixer() override;
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // --- Settings.
  void setAllMasterVolumes(std::uint8_t volume) { masterVolume_.fill(volume); }
  void setMasterVolume(int channel, std::uint8_t volume) { masterVolume_[index(channel)] = volume; }
  std::uint8_t masterVolume(int channel) const { return masterVolume_[index(channel)]; }
  void setChannelEnabled(int channel, bool on) { channelEnable_[index(channel)] = on ? 1 : 0; }

  // --- Rate.
  // Negotiates `requestedHz` with the device in 100 Hz steps until it accepts a rate within
  // 1000..44000 Hz; a changed rate reinstalls the periodic entry.
  void setRate(std::uint16_t requestedHz);
  // After underruns: lowers the request until the device's rate really changes.
  void adaptRate();
  std::uint16_t requestedRateHz() const { return requestedRateHz_; }
  std::uint16_t outputRateHz() const { return outputRateHz_; }
  void setAdaptationEnabled(bool on) { adaptationEnabled_ = on; }
  // Frames per block and the block rate snapshot follow the output rate at each row.
  void refreshBlockGeometry();
  std::uint16_t framesPerBlock() const { return framesPerBlock_; }
  std::uint16_t blockRateHz() const { return blockRateHz_; }

  // --- Voices (channels are 1-based).
  void clearVoices();
  void startVoice(int channel, const VoiceSource* source);
  // Per-tick parameters: enable, level and step; returns the scaled period for the channel
  // record. A period of 0 is replaced by 1 (written back).
  std::uint16_t updateVoice(int channel, std::uint8_t volume, std::uint16_t& period, std::uint16_t rateNumerator,
                            std::uint16_t rateDenominator, bool hasSample, std::uint8_t channelCount);
  const Voice& voice(int channel) const { return voices_[index(channel)]; }
  Voice& voice(int channel) { return voices_[index(channel)]; }

  // --- Ring.
  // Allocates and clears the three block buffers; false (with none kept) when out of memory.
  bool allocateBlocks();
  void freeBlocks();
  bool blocksAllocated() const { return blocks_[0].frames != nullptr; }
  void resetRing();
  // Mixes the current tick into the block under the producer index; false (ring full) when
  // that block is still busy.
  bool produceBlock(std::uint8_t channelCount);
  bool ringFull() const { return ringFull_; }
  MixBlock* nextFullBlock() override;
  const MixBlock& block(int number) const { return blocks_[static_cast<std::size_t>(number - 1)]; }
  MixBlock& block(int number) { return blocks_[static_cast<std::size_t>(number - 1)]; }

 private:
  static std::size_t index(int channel) { return static_cast<std::size_t>((channel - 1) & 15); }

  MixerLinks links_;
  std::array<std::uint8_t, kMixChannels> masterVolume_{};
  std::array<std::uint8_t, kMixChannels> channelEnable_{};
  std::array<Voice, kMixChannels> voices_{};
  std::array<MixBlock, kRingSize> blocks_{};
  // Per block and column, how many leading frames are known to hold zero: a silent channel
  // leaves its column alone instead of clearing it again for every block.
  std::array<std::array<std::uint16_t, kMixChannels>, kRingSize> zeroFrames_{};
  int producer_ = 0;
  int consumer_ = 0;
  bool ringFull_ = false;
  std::uint16_t requestedRateHz_ = kDefaultRequestedRateHz;
  std::uint16_t outputRateHz_ = 0;
  std::uint16_t framesPerBlock_ = 0;
  std::uint16_t blockRateHz_ = 0;
  bool adaptationEnabled_ = true;
};

}  // namespace brellix
