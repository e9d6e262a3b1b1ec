// The allocator interface every pool offers: blocks of at most 65520 bytes, nil on failure,
// and length-prefixed strings stored in pool memory.
#pragma once

#include <cstdint>
#include <string_view>

namespace memory {

class MemoryPool {
 public:
  // The largest block one request may ask for (a real-mode segment less its last 16 bytes).
  static constexpr std::uint32_t kMaxRequest = 65520;

  MemoryPool() = default;
  MemoryPool(const MemoryPool&) = delete;
  MemoryPool& operator=(const MemoryPool&) = delete;
  virtual ~MemoryPool() = default;

  // A block of `size` bytes, or nullptr when no region can hold it (or size is 0 or too big).
  virtual void* allocate(std::uint32_t size) = 0;
  // Gives a block back; a pointer this pool does not contain is ignored.
  virtual void free(void* block, std::uint32_t size) = 0;
  virtual std::uint32_t available() const = 0;  // total free bytes
  virtual std::uint32_t largest() const = 0;    // largest single free block
  virtual std::uint32_t size() const = 0;       // bytes the pool's regions span
  virtual bool contains(const void* block) const = 0;

  // Frees `block` and clears the caller's pointer in every case.
  template <class T>
  void release(T*& block, std::uint32_t size) {
    if (block) free(const_cast<void*>(static_cast<const void*>(block)), size);
    block = nullptr;
  }

  // A copy of `text` (cut to 255 characters) as a length byte followed by the characters;
  // nullptr when no memory is left.
  std::uint8_t* newString(std::string_view text);
  void disposeString(std::uint8_t*& stored);
};

// The characters of a string made by newString; empty for nullptr.
inline std::string_view storedText(const std::uint8_t* stored) {
  if (!stored) return {};
  return std::string_view(reinterpret_cast<const char*>(stored + 1), stored[0]);
}

}  // namespace memory
