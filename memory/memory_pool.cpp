// String storage shared by every kind of pool.
#include "memory/memory_pool.h"

#include <algorithm>
#include <cstring>

namespace memory {

std::uint8_t* MemoryPool::newString(std::string_view text) {
  // Capped at 255 so the count fits the one length byte; "abc" becomes the four bytes 3, 'a', 'b',
  // 'c', and empty text becomes one zero byte.
  const std::size_t length = std::min<std::size_t>(text.size(), 255);
  auto* stored = static_cast<std::uint8_t*>(allocate(static_cast<std::uint32_t>(length + 1)));
  if (!stored) return nullptr;
  stored[0] = static_cast<std::uint8_t>(length);
  if (length) std::memcpy(stored + 1, text.data(), length);
  return stored;
}

void MemoryPool::disposeString(std::uint8_t*& stored) {
  // Frees the length plus one, the size newString asked for.
  if (stored) release(stored, stored[0] + 1u);
  stored = nullptr;
}

}  // namespace memory
