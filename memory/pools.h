// The pools one program owns: the program heap, the list of DOS-block pools and the main
// list that serves every request (DOS blocks largest first, the program heap last).
#pragma once

#include <cstdint>

#include "memory/pool_list.h"
#include "memory/program_heap_pool.h"

namespace pc {
class Machine;
}

namespace memory {

class Pools {
 public:
  explicit Pools(std::uint32_t programHeapBytes);
  Pools(const Pools&) = delete;
  Pools& operator=(const Pools&) = delete;
  ~Pools();

  // Collects every DOS block still free (upper memory included) into the DOS-block list,
  // largest first. Without DOS on the machine the list stays empty.
  void gatherMemory(pc::Machine& machine);

  ProgramHeapPool& programHeap() { return programHeap_; }
  PoolList& dosBlocks() { return dosBlocks_; }
  PoolList& main() { return main_; }

 private:
  ProgramHeapPool programHeap_;
  PoolList dosBlocks_;
  PoolList main_;
};

}  // namespace memory
