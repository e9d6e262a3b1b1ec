// The BIOS clock tick.
#include "pc/bios/bios_timer.h"

namespace pc {

namespace {
constexpr std::uint8_t kTimerVector = 0x08;
constexpr std::uint8_t kUserTickVector = 0x1C;
constexpr std::uint16_t kPicCommand = 0x20;
constexpr std::uint8_t kEndOfInterrupt = 0x20;
}  // namespace

BiosTimer::BiosTimer(Machine& machine)
    : machine_(machine), int8_(machine, kTimerVector, [this](Registers& regs) { tick(regs); }) {}

std::uint32_t BiosTimer::tickCount() const { return machine_.memory().read32(bda::kTickCount); }

// Adds one to the tick count and, once it reaches a day's worth of ticks, restarts it at zero and
// sets the midnight flag. Int 1Ch runs before the end-of-interrupt is sent, so the hook still runs
// inside the timer interrupt.
void BiosTimer::tick(Registers& regs) {
  AddressSpace& memory = machine_.memory();
  std::uint32_t ticks = memory.read32(bda::kTickCount) + 1;
  // Using >= rather than == also wraps a count that was already written past a day's length.
  if (ticks >= kTicksPerDay) {
    ticks = 0;
    memory.write8(bda::kMidnightFlag, 1);
  }
  memory.write32(bda::kTickCount, ticks);
  machine_.interrupt(kUserTickVector, regs);
  machine_.out8(kPicCommand, kEndOfInterrupt);
}

}  // namespace pc
