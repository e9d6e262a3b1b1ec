// Allocation bookkeeping of the kit's heap.
#include "soundkit/kit_heap.h"

#include <cstdlib>
#include <cstring>

namespace soundkit {

// Frees every block still in the map, so blocks the caller never released go back when the heap is
// destroyed.
KitHeap::~KitHeap() {
  for (auto& [block, size] : blocks_) std::free(block);
}

void* KitHeap::allocate(std::uint32_t size) {
  // The sum is taken in 64 bits so a size near the 32-bit limit cannot wrap. For example, with a
  // capacity of 65536 and 10000 used, largestFree is 55536, and a request of 40000 (56384 with the
  // reserve) is refused.
  const std::uint64_t wanted = std::uint64_t{size} + kReserveBytes;
  if (wanted > largestFree()) return nullptr;
  // A zero-byte request still gets a distinct one-byte block, so it has its own map key; it adds 0
  // to used_.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (!block) return nullptr;
  blocks_.emplace(block, size);
  used_ += size;
  return block;
}

void* KitHeap::allocateZero(std::uint32_t count, std::uint32_t size) {
  // The product is taken in 64 bits, and totals above 32 bits are refused rather than wrapped.
  const std::uint64_t total = std::uint64_t{count} * size;
  if (total > 0xFFFFFFFFu) return nullptr;
  void* block = allocate(static_cast<std::uint32_t>(total));
  if (block) std::memset(block, 0, static_cast<std::size_t>(total));
  return block;
}

void KitHeap::release(void* block) {
  auto it = blocks_.find(block);
  if (it == blocks_.end()) return;
  used_ -= it->second;
  std::free(it->first);
  blocks_.erase(it);
}

}  // namespace soundkit
