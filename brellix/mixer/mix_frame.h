// One output sample of every channel (MixFrame) and the blocks of frames the mixer hands to
// the output devices (MixBlock).
#pragma once

#include <array>
#include <cstdint>

namespace brellix {

inline constexpr int kMixChannels = 16;
inline constexpr std::uint16_t kBlocksPerSecond = 50;
inline constexpr std::uint16_t kMaxOutputRateHz = 44000;
inline constexpr std::uint16_t kMaxFramesPerBlock = kMaxOutputRateHz / kBlocksPerSecond;  // 880

// Column c holds channel c + 1 as a signed 8 x 8 bit product; unused columns stay 0.
struct MixFrame {
  std::array<std::int16_t, kMixChannels> words{};
};
static_assert(sizeof(MixFrame) == 32);

// The side each column is heard on: left 0, 3, 4, 7, 8, 11, 12, 15; right the others.
inline constexpr std::array<bool, kMixChannels> kColumnIsLeft = {true,  false, false, true, true,  false, false, true,
                                                                 true,  false, false, true, true,  false, false, true};

struct MixBlock {
  std::uint8_t busy = 0;  // 0: free for the producer; else filled and not yet fully played
  std::uint16_t frameCount = 0;
  std::uint16_t rateHz = 0;  // the output rate the block was mixed for
  std::uint8_t wordsPerFrame = kMixChannels;
  std::uint8_t wordSizeCode = 1;  // 2-byte words
  MixFrame* frames = nullptr;     // kMaxFramesPerBlock frames
  // Bit c clear: column c holds zero in every frame of the block, and the reductions need not
  // read it (silent channels and unused columns).
  std::uint16_t liveColumns = 0xFFFF;
};

inline constexpr std::uint32_t kMixBlockBytes = std::uint32_t{kMaxFramesPerBlock} * sizeof(MixFrame);  // 28160

}  // namespace brellix
