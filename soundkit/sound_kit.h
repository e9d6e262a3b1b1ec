// The sound kit: card detection, memory, mixing, output and module play, as the protected-mode
// player and the mixer panel call it. One SoundKit belongs to the program that made it; what
// KitInit installs (the kit's timer service, later the card's interrupt) is given back by the
// closing calls, and otherwise when the program ends or the kit is destroyed.
#pragma once

#include <cstdint>
#include <memory>

#include "pc/machine.h"
#include "soundkit/card_record.h"
#include "soundkit/module_record.h"

namespace soundkit {

// KitInit option bits.
namespace option {
inline constexpr std::uint8_t kSixteenBitMixing = 0x01;
inline constexpr std::uint8_t kMono = 0x04;
inline constexpr std::uint8_t kDetect = 0x80;  // clear: the card record's id names the card
}  // namespace option

// KitInit results.
namespace result {
inline constexpr std::int16_t kOk = 0;
inline constexpr std::int16_t kNoCard = -1;
inline constexpr std::int16_t kDriverFailed = -2;
inline constexpr std::int16_t kServiceFailed = -5;  // mixer, timer or player
}  // namespace result

class KitState;

class SoundKit {
 public:
  explicit SoundKit(pc::Machine& machine);
  ~SoundKit();
  SoundKit(const SoundKit&) = delete;
  SoundKit& operator=(const SoundKit&) = delete;

  // Finds the card (option bit 7: each family in turn; else the one `card.id` names), fills
  // `card` and installs the kit's timer service. 0, or a result:: code.
  std::int16_t KitInit(CardRecord& card, std::uint16_t rateHz, std::uint16_t bufferBytes, std::uint8_t options);

  // Memory of the module: null when the largest free block of the kit's heap is smaller than
  // the size plus a reserve. KitAllocZero gives count x size zeroed bytes.
  void* KitAlloc(std::uint32_t size);
  void* KitAllocZero(std::uint32_t count, std::uint32_t size);
  void KitFree(void* block);
  // XOR 0x80 into every byte: signed sample data becomes unsigned.
  static void KitFlipSign(void* data, std::uint32_t length);
  // The largest block KitAlloc can hand out now (what the player reports as free memory).
  std::uint32_t largestFreeBlock() const;

  // 1..32 channels, 0; -1 when out of range. `volumeTable` 1 selects the kit's own table.
  std::int16_t KitOpenChannels(std::uint8_t channelCount, std::uint8_t volumeTable = 1, const void* none = nullptr);
  std::int16_t KitStartOutput();
  // Plays `module` from position 0; loop 1: restart at position 0 after the last position.
  void KitPlay(ModuleRecord* module, std::uint16_t loop);
  void KitStop();
  void KitRemoveTimer();
  void KitCloseOutput();
  void KitClosePlayer();

  // For tests and tools.
  KitState& state() { return *state_; }

 private:
  std::unique_ptr<KitState> state_;
};

}  // namespace soundkit
