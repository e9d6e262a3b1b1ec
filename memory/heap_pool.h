// A pool over one contiguous region run as a heap: a bump pointer (the allocation top) and a
// first-fit free list of returned blocks kept inside the region, in address order.
#pragma once

#include <cstdint>

#include "memory/memory_pool.h"

namespace memory {

class HeapPool : public MemoryPool {
 public:
  // Every block is a whole number of these, so a free block can always hold its list record.
  static constexpr std::uint32_t kGranule = 8;

  void* allocate(std::uint32_t size) override;
  void free(void* block, std::uint32_t size) override;
  std::uint32_t available() const override;
  std::uint32_t largest() const override;
  std::uint32_t size() const override { return heapEnd_ - heapStart_; }
  bool contains(const void* block) const override;

  // The heap variables, as offsets into the region (for tests and reports).
  std::uint32_t heapTop() const { return heapTop_; }
  std::uint32_t freeBlockCount() const;

 protected:
  HeapPool() = default;
  // Starts an empty heap over `bytes` bytes at `base` (the size is cut to whole granules).
  void attach(std::uint8_t* base, std::uint32_t bytes);

 private:
  static constexpr std::uint32_t kNoBlock = 0xFFFFFFFF;
  struct FreeRecord {
    std::uint32_t next;
    std::uint32_t size;
  };
  FreeRecord record(std::uint32_t offset) const;
  void writeRecord(std::uint32_t offset, FreeRecord r);
  // Offset of `block` in the region, or kNoBlock when it does not lie in [start, top).
  std::uint32_t offsetOf(const void* block) const;
  void lowerTop();

  std::uint8_t* base_ = nullptr;
  std::uint32_t heapStart_ = 0;
  std::uint32_t heapTop_ = 0;
  std::uint32_t heapEnd_ = 0;
  std::uint32_t freeListHead_ = kNoBlock;
};

}  // namespace memory
