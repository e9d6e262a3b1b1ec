// A pool over the largest DOS memory block still free (conventional or upper memory), taken
// with the upper-memory link switched on and given back to DOS when the pool goes.
#pragma once

#include <cstdint>
#include <memory>

#include "memory/heap_pool.h"

namespace pc {
class Machine;
}

namespace memory {

class DosBlockPool : public HeapPool {
 public:
  // Takes the largest free DOS block; the pool is empty (size 0) when there is none.
  explicit DosBlockPool(pc::Machine& machine);
  ~DosBlockPool() override;

  std::uint16_t segment() const { return segment_; }

 private:
  pc::Machine& machine_;
  std::uint16_t segment_ = 0;
};

}  // namespace memory
