// First-fit heap over one region; the free list lives in the freed blocks themselves.
#include "memory/heap_pool.h"

#include <algorithm>
#include <cstring>

namespace memory {

namespace {
// Rounds a size up to the next multiple of kGranule; zero stays zero.
std::uint32_t roundUp(std::uint32_t size) {
  return (size + HeapPool::kGranule - 1) / HeapPool::kGranule * HeapPool::kGranule;
}
}  // namespace

void HeapPool::attach(std::uint8_t* base, std::uint32_t bytes) {
  base_ = base;
  heapStart_ = 0;
  heapTop_ = 0;
  // The end is cut down to whole granules, so a region smaller than one granule gives an empty
  // heap.
  heapEnd_ = bytes / kGranule * kGranule;
  freeListHead_ = kNoBlock;
  // The first granule is zeroed only when the region holds at least one.
  if (base_ && heapEnd_ >= kGranule) std::memset(base_, 0, kGranule);
}

// Records are read and written by byte copy rather than through a cast of the address.
HeapPool::FreeRecord HeapPool::record(std::uint32_t offset) const {
  FreeRecord r;
  std::memcpy(&r, base_ + offset, sizeof r);
  return r;
}

void HeapPool::writeRecord(std::uint32_t offset, FreeRecord r) { std::memcpy(base_ + offset, &r, sizeof r); }

void* HeapPool::allocate(std::uint32_t size) {
  // Zero-size requests, requests over kMaxRequest and an unattached pool all give null.
  if (size == 0 || size > kMaxRequest || !base_) return nullptr;
  const std::uint32_t need = roundUp(size);
  // largest() covers both the free list and the unused top, so a request nothing can hold fails
  // before any walk.
  if (need > largest()) return nullptr;
  // First fit in the free list; a larger block keeps its tail on the list.
  std::uint32_t previous = kNoBlock;
  for (std::uint32_t at = freeListHead_; at != kNoBlock; at = record(at).next) {
    FreeRecord r = record(at);
    if (r.size >= need) {
      std::uint32_t replacement = r.next;
      // Split: the front need bytes are handed out, and the rest becomes a new record at at + need
      // that takes this block's place in the list.
      if (r.size > need) {
        replacement = at + need;
        writeRecord(replacement, FreeRecord{r.next, r.size - need});
      }
      if (previous == kNoBlock) freeListHead_ = replacement;
      else writeRecord(previous, FreeRecord{replacement, record(previous).size});
      return base_ + at;
    }
    previous = at;
  }
  // When no free block fits, the request is taken from the top if enough space remains.
  if (heapEnd_ - heapTop_ < need) return nullptr;
  std::uint32_t at = heapTop_;
  heapTop_ += need;
  return base_ + at;
}

std::uint32_t HeapPool::offsetOf(const void* block) const {
  if (!base_ || !block) return kNoBlock;
  auto address = reinterpret_cast<std::uintptr_t>(block);
  auto start = reinterpret_cast<std::uintptr_t>(base_) + heapStart_;
  auto top = reinterpret_cast<std::uintptr_t>(base_) + heapTop_;
  // Only addresses from the heap start up to the allocation top count as blocks; heapStart_ is 0
  // after attach().
  if (address < start || address >= top) return kNoBlock;
  return static_cast<std::uint32_t>(address - reinterpret_cast<std::uintptr_t>(base_));
}

bool HeapPool::contains(const void* block) const { return offsetOf(block) != kNoBlock; }

void HeapPool::free(void* block, std::uint32_t size) {
  const std::uint32_t at = offsetOf(block);
  // Unknown pointers, zero sizes and offsets off the granule are ignored.
  if (at == kNoBlock || size == 0 || at % kGranule != 0) return;
  const std::uint32_t length = roundUp(size);
  if (length > heapTop_ - at) return;  // would reach past the allocation top: not our block
  // Find the neighbours in address order; a block overlapping a free one is already free.
  std::uint32_t previous = kNoBlock;
  std::uint32_t next = freeListHead_;
  // The list is kept in address order, so the walk stops at the first free block above the one
  // being freed.
  while (next != kNoBlock && next < at) {
    previous = next;
    next = record(next).next;
  }
  // Overlap with either neighbour means the range is already free, and the call does nothing.
  if (previous != kNoBlock && previous + record(previous).size > at) return;
  if (next != kNoBlock && at + length > next) return;

  FreeRecord inserted{next, length};
  // With granule G, freeing G bytes at 2G, between a free 2G block at 0 and a free G block at 3G,
  // first merges forward to 2G bytes. It then merges into the block at 0, leaving one 4G record.
  if (next != kNoBlock && at + length == next) {  // merge with the following block
    inserted = FreeRecord{record(next).next, length + record(next).size};
  }
  if (previous != kNoBlock && previous + record(previous).size == at) {  // merge into the preceding one
    writeRecord(previous, FreeRecord{inserted.next, record(previous).size + inserted.size});
  } else {
    writeRecord(at, inserted);
    if (previous == kNoBlock) freeListHead_ = at;
    else writeRecord(previous, FreeRecord{at, record(previous).size});
  }
  // This runs after every free, so a freed tail returns to the bump area at once.
  lowerTop();
}

// A free block that ends at the top is given back to the bump area.
void HeapPool::lowerTop() {
  std::uint32_t previous = kNoBlock;
  std::uint32_t last = freeListHead_;
  if (last == kNoBlock) return;
  // The last record has the highest address, so only it can end at the top.
  while (record(last).next != kNoBlock) {
    previous = last;
    last = record(last).next;
  }
  if (last + record(last).size != heapTop_) return;
  heapTop_ = last;
  if (previous == kNoBlock) freeListHead_ = kNoBlock;
  else writeRecord(previous, FreeRecord{kNoBlock, record(previous).size});
}

std::uint32_t HeapPool::available() const {
  // Total free bytes, counting the unused top and every free record. Unlike largest(), this sum
  // may be spread over several blocks.
  std::uint32_t total = heapEnd_ - heapTop_;
  for (std::uint32_t at = freeListHead_; at != kNoBlock; at = record(at).next) total += record(at).size;
  return total;
}

std::uint32_t HeapPool::largest() const {
  std::uint32_t best = heapEnd_ - heapTop_;
  for (std::uint32_t at = freeListHead_; at != kNoBlock; at = record(at).next) best = std::max(best, record(at).size);
  return best;
}

std::uint32_t HeapPool::freeBlockCount() const {
  std::uint32_t count = 0;
  for (std::uint32_t at = freeListHead_; at != kNoBlock; at = record(at).next) ++count;
  return count;
}

}  // namespace memory
