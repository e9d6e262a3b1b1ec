// The kit's operations: each forwards to the part of the kit that does the work.
#include "soundkit/sound_kit.h"

#include "soundkit/kit_state.h"

namespace soundkit {

// Every operation forwards to the KitState made here around the machine.
SoundKit::SoundKit(pc::Machine& machine) : state_(std::make_unique<KitState>(machine)) {}

// Defaulted here, where KitState is a complete type that unique_ptr can delete.
SoundKit::~SoundKit() = default;

std::int16_t SoundKit::KitInit(CardRecord& card, std::uint16_t rateHz, std::uint16_t bufferBytes, std::uint8_t options) {
  return state_->init(card, rateHz, bufferBytes, options);
}

void* SoundKit::KitAlloc(std::uint32_t size) { return state_->heap().allocate(size); }

void* SoundKit::KitAllocZero(std::uint32_t count, std::uint32_t size) { return state_->heap().allocateZero(count, size); }

void SoundKit::KitFree(void* block) { state_->heap().release(block); }

void SoundKit::KitFlipSign(void* data, std::uint32_t length) {
  auto* bytes = static_cast<std::uint8_t*>(data);
  // The XOR maps signed 0x80 (-128) to 0, 0 to 128, and 127 to 255.
  for (std::uint32_t i = 0; i < length; ++i) bytes[i] ^= 0x80;
}

std::uint32_t SoundKit::largestFreeBlock() const {
  const std::uint32_t free = state_->heap().largestFree();
  // A free block no larger than the reserve reports 0, rather than wrapping the unsigned
  // subtraction.
  return free > KitHeap::kReserveBytes ? free - KitHeap::kReserveBytes : 0;
}

std::int16_t SoundKit::KitOpenChannels(std::uint8_t channelCount, std::uint8_t, const void*) {
  // Only the count reaches openChannels: the volume-table and pointer arguments are ignored.
  return state_->openChannels(channelCount);
}

std::int16_t SoundKit::KitStartOutput() { return state_->startOutput(); }

// Any non-zero loop value means loop.
void SoundKit::KitPlay(ModuleRecord* module, std::uint16_t loop) { state_->play(module, loop != 0); }
void SoundKit::KitStop() { state_->stopPlay(); }
void SoundKit::KitRemoveTimer() { state_->removeTimer(); }
void SoundKit::KitCloseOutput() { state_->closeOutput(); }
void SoundKit::KitClosePlayer() { state_->shutdown(); }

}  // namespace soundkit
