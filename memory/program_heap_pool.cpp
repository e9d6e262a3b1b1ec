// The program heap's region comes zero-filled from the host (untouched pages cost nothing).
#include "memory/program_heap_pool.h"

namespace memory {

ProgramHeapPool::ProgramHeapPool(std::uint32_t bytes) : region_(static_cast<std::uint8_t*>(std::calloc(bytes ? bytes : 1, 1))) {
  attach(region_.get(), region_ ? bytes : 0);
}

}  // namespace memory
