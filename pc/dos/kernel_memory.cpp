// int 21h memory blocks (48h, 49h, 4Ah) and allocation strategy / upper-memory link (58h).
#include "pc/dos/kernel.h"

namespace pc {

// Passes the memory calls on to the arena. The segments in BX and ES name a block's data, the
// paragraph right after its control block.
void DosKernel::memoryFunction(Registers& r) {
  switch (r.ah()) {
    case 0x48: {
      // BX is the size in paragraphs. The block is owned by the current PSP, so freeOwnedBy
      // releases it when that program ends.
      dos::ArenaResult result = arena_.allocate(r.bx, currentPsp_);
      if (result.error) {
        fail(r, result.error);
        r.bx = result.segment;  // the largest block DOS could give
        return;
      }
      r.ax = result.segment;
      return succeed(r);
    }
    case 0x49:
      if (std::uint16_t error = arena_.free(r.es)) return fail(r, error);
      return succeed(r);
    case 0x4A: {
      dos::ArenaResult result = arena_.resize(r.es, r.bx);
      if (result.error) {
        fail(r, result.error);
        // On failure, BX tells the most paragraphs the block can hold: its own size plus a free
        // block directly after it.
        r.bx = result.segment;
        return;
      }
      return succeed(r);
    }
    case 0x58:
      // AL 00h and 01h get and set the allocation strategy; 02h and 03h get and set whether upper
      // memory is linked into the chain.
      switch (r.al()) {
        case 0x00:
          r.ax = arena_.strategy();
          return succeed(r);
        case 0x01:
          if (!arena_.setStrategy(r.bx)) return fail(r, dos::kInvalidFunction);
          return succeed(r);
        case 0x02:
          r.ax = arena_.upperLinked() ? 1 : 0;
          return succeed(r);
        case 0x03:
          if (std::uint16_t error = arena_.setUpperLinked(r.bx != 0)) return fail(r, error);
          return succeed(r);
        default:
          return fail(r, dos::kInvalidFunction);
      }
  }
}

}  // namespace pc
