// The kit's memory: blocks for modules out of the program's heap, which has the size the
// machine gives a program. A request is refused when what is left is smaller than the block
// plus a reserve kept for the program itself.
#pragma once

#include <cstdint>
#include <unordered_map>

namespace soundkit {

class KitHeap {
 public:
  static constexpr std::uint32_t kReserveBytes = 16 * 1024;

  explicit KitHeap(std::uint32_t capacityBytes) : capacity_(capacityBytes) {}
  ~KitHeap();
  KitHeap(const KitHeap&) = delete;
  KitHeap& operator=(const KitHeap&) = delete;

  void* allocate(std::uint32_t size);
  void* allocateZero(std::uint32_t count, std::uint32_t size);
  // Unknown pointers and null are ignored.
  void release(void* block);
  std::uint32_t largestFree() const { return capacity_ - used_; }
  std::uint32_t used() const { return used_; }

 private:
  std::uint32_t capacity_;
  std::uint32_t used_ = 0;
  std::unordered_map<void*, std::uint32_t> blocks_;
};

}  // namespace soundkit
