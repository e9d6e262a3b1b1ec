// Start-up and memory gathering of the pools.
#include "memory/pools.h"

#include <memory>

#include "memory/dos_block_pool.h"

namespace memory {

// The DOS-block list is a member from the start (empty until gathered), so the main list
// serves requests from the program heap right away and the order is already the final one.
Pools::Pools(std::uint32_t programHeapBytes) : programHeap_(programHeapBytes) {
  main_.insert(dosBlocks_);
  main_.insert(programHeap_);
}

Pools::~Pools() {
  // Members may be freed while the lists go; take the borrowed ones out first.
  main_.remove(dosBlocks_);
  main_.remove(programHeap_);
}

void Pools::gatherMemory(pc::Machine& machine) {
  for (;;) {
    auto pool = std::make_unique<DosBlockPool>(machine);
    if (pool->size() == 0) return;
    dosBlocks_.insert(std::move(pool));
  }
}

}  // namespace memory
