// The kit's allocator and sign flip.
#include <gtest/gtest.h>

#include "pc/machine.h"
#include "soundkit/kit_heap.h"
#include "soundkit/sound_kit.h"

namespace soundkit {
namespace {

// This builds a machine whose only change from the defaults is the size of the program heap.
pc::Settings smallHeap(std::uint32_t bytes) {
  pc::Settings settings;
  settings.programHeapBytes = bytes;
  return settings;
}

// With a 100000-byte heap, the largest block is 100000 minus the reserve. Taking all of it leaves
// 0, and even 1 byte then fails. Freeing it brings the full size back.
TEST(KitMemory, RefusesBlocksThatWouldEatTheReserve) {
  pc::Machine machine(smallHeap(100'000));
  SoundKit kit(machine);
  const std::uint32_t free = kit.largestFreeBlock();
  EXPECT_EQ(free, 100'000u - KitHeap::kReserveBytes);
  EXPECT_EQ(kit.KitAlloc(free + 1), nullptr);
  void* all = kit.KitAlloc(free);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(kit.largestFreeBlock(), 0u);
  EXPECT_EQ(kit.KitAlloc(1), nullptr);
  kit.KitFree(all);
  EXPECT_EQ(kit.largestFreeBlock(), free);
  kit.KitFree(nullptr);  // ignored
}

// KitAllocZero takes a count and a size and clears the block.
TEST(KitMemory, AllocZeroClearsAndChecksTheProduct) {
  pc::Machine machine(smallHeap(1 << 20));
  SoundKit kit(machine);
  auto* records = static_cast<InstrumentRecord*>(kit.KitAllocZero(4, sizeof(InstrumentRecord)));
  ASSERT_NE(records, nullptr);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(records[i].type, 0);
    EXPECT_EQ(records[i].sample, nullptr);
    EXPECT_EQ(records[i].loopEnd, 0u);
  }
  // Here 0x10000 × 0x10000 = 2^32, which wraps to 0 in 32 bits, so null is expected rather than an
  // empty block.
  EXPECT_EQ(kit.KitAllocZero(0x10000, 0x10000), nullptr);  // the product does not fit 32 bits
  kit.KitFree(records);
}

// Toggling bit 7 converts between unsigned and signed 8-bit samples, for example 0x00 becomes 0x80
// and 0xFF becomes 0x7F.
TEST(KitMemory, FlipSignTogglesBitSeven) {
  std::uint8_t data[] = {0x00, 0x7F, 0x80, 0xFF};
  SoundKit::KitFlipSign(data, sizeof data);
  EXPECT_EQ(data[0], 0x80);
  EXPECT_EQ(data[1], 0xFF);
  EXPECT_EQ(data[2], 0x00);
  EXPECT_EQ(data[3], 0x7F);
}

// The first Track slot holds the event count, and the events start after it. A count of 0x0102
// still leaves that slot's argument at 0.
TEST(ModuleRecordLayout, TrackHeaderHoldsTheEventCount) {
  Track track[3] = {};
  setTrackEventCount(track, 0x0102);
  EXPECT_EQ(trackEventCount(track), 0x0102);
  EXPECT_EQ(track[0].argument, 0);
  trackEvents(track)[0] = TrackEvent{5, code::kSetVolume, 32};
  trackEvents(track)[1] = kEndEvent;
  EXPECT_EQ(trackEvent(track, 0).row, 5);
  EXPECT_TRUE(isEndMarker(trackEvent(track, 1)));
}

}  // namespace
}  // namespace soundkit
