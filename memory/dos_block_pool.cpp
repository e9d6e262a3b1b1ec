// DOS block pools: the 48h request for 1,000,000 bytes always fails and reports the largest
// free block, which the second request then takes whole.
#include "memory/dos_block_pool.h"

#include "pc/address_space.h"
#include "pc/dos_calls.h"
#include "pc/machine.h"

namespace memory {

namespace {

constexpr std::uint16_t kImpossibleRequest = 62500;  // paragraphs: 1,000,000 bytes

// Switches the upper-memory link on for its lifetime and restores the state it found;
// a state that cannot be read is left alone.
class UpperMemoryLinkOn {
 public:
  explicit UpperMemoryLinkOn(pc::Machine& machine) : machine_(machine) {
    pc::dos::Result state = pc::dos::upperMemoryLink(machine_);
    if (!state.ok()) return;
    saved_ = state.value != 0;
    known_ = true;
    pc::dos::setUpperMemoryLink(machine_, true);
  }
  ~UpperMemoryLinkOn() {
    if (known_) pc::dos::setUpperMemoryLink(machine_, saved_);
  }
  UpperMemoryLinkOn(const UpperMemoryLinkOn&) = delete;
  UpperMemoryLinkOn& operator=(const UpperMemoryLinkOn&) = delete;

 private:
  pc::Machine& machine_;
  bool known_ = false;
  bool saved_ = false;
};

// Without DOS the int 21h vector is still the bare iret stub.
bool dosInstalled(pc::Machine& machine) { return machine.vector(0x21) != pc::Machine::kIretStub; }

}  // namespace

DosBlockPool::DosBlockPool(pc::Machine& machine) : machine_(machine) {
  if (!dosInstalled(machine_)) return;
  std::uint16_t paragraphs = 0;
  {
    UpperMemoryLinkOn link(machine_);
    std::uint16_t largest = 0;
    pc::dos::Result first = pc::dos::allocate(machine_, kImpossibleRequest, &largest);
    if (first.ok()) {
      // Cannot happen in real mode; give the block back rather than guess its size.
      pc::dos::free(machine_, first.value);
      return;
    }
    if (largest == 0) return;
    pc::dos::Result block = pc::dos::allocate(machine_, largest);
    if (!block.ok()) return;
    segment_ = block.value;
    paragraphs = largest;
  }
  const std::uint32_t start = std::uint32_t{segment_} << 4;
  std::uint32_t bytes = std::uint32_t{paragraphs} << 4;
  if (start >= pc::AddressSpace::kSize) bytes = 0;
  else if (bytes > pc::AddressSpace::kSize - start) bytes = pc::AddressSpace::kSize - start;
  attach(machine_.memory().data(start), bytes);
}

DosBlockPool::~DosBlockPool() {
  // A machine switched off unwinds the program; DOS is gone with it.
  if (segment_ == 0 || machine_.switchedOff()) return;
  UpperMemoryLinkOn link(machine_);
  pc::dos::free(machine_, segment_);
}

}  // namespace memory
