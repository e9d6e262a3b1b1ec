// The program heap: a host-side region that the pool runs as a heap; the last resort of the
// main pool list and what the player reports as "Available memory for mods".
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "memory/heap_pool.h"

namespace memory {

class ProgramHeapPool : public HeapPool {
 public:
  explicit ProgramHeapPool(std::uint32_t bytes);

 private:
  struct FreeBytes {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint8_t, FreeBytes> region_;
};

}  // namespace memory
