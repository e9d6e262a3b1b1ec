// Timer interrupts handled per host second: PIT channel 0 at a high rate on a standard PC in
// fast mode, an int 8 handler that only ends the interrupt.
//   timer_interrupts [divisor] [host seconds]
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>

#include "pc/machine.h"
#include "pc/standard_pc.h"

int main(int argc, char** argv) {
  unsigned divisor = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 0)) : 4;
  double hostSeconds = argc > 2 ? std::strtod(argv[2], nullptr) : 2.0;
  if (divisor < 2 || divisor > 65535) divisor = 4;

  pc::Settings settings;
  settings.clock = pc::ClockMode::fast;
  pc::Machine machine(settings);
  pc::installStandardPc(machine);
  long long interrupts = 0;
  machine.setVector(8, machine.registerHandler([&](pc::Registers&) {
    ++interrupts;
    machine.out8(0x20, 0x20);
  }));
  machine.out8(0x43, 0x36);
  machine.out8(0x40, divisor & 0xFF);
  machine.out8(0x40, divisor >> 8);

  // CPU time as well as wall time: on a loaded host the wall figure understates the machine.
  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  std::clock_t cpuStart = std::clock();
  double elapsed = 0;
  pc::Ticks virtualStart = machine.now();
  while (elapsed < hostSeconds) {
    machine.advanceBy(pc::milliseconds(100));
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  }
  double cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  double virtualSeconds = static_cast<double>(machine.now() - virtualStart) / pc::kTicksPerSecond;
  std::printf(
      "timer_interrupts: divisor %u (%.0f Hz), %lld interrupts in %.1f virtual s, %.2f host s (%.2f s CPU): "
      "%.2f million per host second, %.2f million per CPU second\n",
      divisor, 1193180.0 / divisor, interrupts, virtualSeconds, elapsed, cpuSeconds, interrupts / elapsed / 1e6,
      interrupts / cpuSeconds / 1e6);
  return 0;
}
