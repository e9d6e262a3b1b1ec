// Timer rate, tick schedule, interrupt 8 hook and the chain to the BIOS clock.
#include "brellix/timer/timer_services.h"

namespace brellix {

// The registered routine captures `this`, and copying is deleted, so the object stays in place
// while hooked. setTimerRate(0) sets a rate only in software; the hardware is untouched until
// hookTimer.
TimerServices::TimerServices(pc::Machine& machine) : machine_(machine) {
  entry_ = machine_.registerHandler([this](pc::Registers& registers) { onTimerInterrupt(registers); });
  setTimerRate(0);
}

// After the switched-off branch clears hooked_, unhookTimer returns at once and writes no ports.
// The handler is released last, once the vector no longer points at it.
TimerServices::~TimerServices() {
  // A machine being switched off takes no more port writes (they are service points): only
  // the vector goes back.
  if (hooked_ && machine_.switchedOff()) {
    machine_.setVector(kTimerVector, chain_);
    hooked_ = false;
  }
  unhookTimer();
  machine_.releaseHandler(entry_);
}

void TimerServices::setTimerRate(std::uint16_t rateHz) {
  TimerDivisor values = timerDivisorFor(rateHz);
  divisor_ = values.divisor;
  actualRateHz_ = values.actualRateHz;
}

void TimerServices::setTickProcedure(std::function<void()> procedure, std::uint8_t tickRate) {
  {
    pc::InterruptGuard guard(machine_);
    tickProcedure_ = std::move(procedure);
    tickRate_ = tickRate;
  }
  recomputeTickSchedule();
}

// Example: 12052 Hz with tickRate 150 gives 80 samples per tick and a divisor of 99, so
// countsPerTick is 7920. A countdown of 1 makes the next interrupt run a tick.
void TimerServices::recomputeTickSchedule() {
  if (tickRate_ == 0) {
    samplesPerTick_ = 0;
    tickCountdown_ = 0;
    countsPerTick_ = divisor_;
    return;
  }
  samplesPerTick_ = static_cast<std::uint16_t>(actualRateHz_ / tickRate_);
  if (samplesPerTick_ == 0) samplesPerTick_ = 1;
  tickCountdown_ = 1;
  countsPerTick_ = static_cast<std::uint16_t>(divisor_ * samplesPerTick_);
}

// The schedule is recomputed before the vector is taken, so the first interrupt already uses the
// current divisor. The previous vector is saved only on the first hook, so a repeated hook never
// chains to itself.
void TimerServices::hookTimer() {
  recomputeTickSchedule();
  if (!hooked_) {
    pc::InterruptGuard guard(machine_);
    hooked_ = true;
    chain_ = machine_.vector(kTimerVector);
    machine_.setVector(kTimerVector, entry_);
  }
  programChannel0(divisor_);
}

void TimerServices::unhookTimer() {
  if (!hooked_) return;
  {
    pc::InterruptGuard guard(machine_);
    machine_.setVector(kTimerVector, chain_);
  }
  programChannel0(0);  // 65536: the standard 18.2 Hz
  hooked_ = false;
}

// The control byte selects low-then-high access, so the two data writes must stay in this order.
void TimerServices::programChannel0(std::uint16_t divisor) {
  machine_.out8(kTimerControlPort, kChannel0SquareWave);
  machine_.out8(kTimerChannel0Port, static_cast<std::uint8_t>(divisor & 0xFF));
  machine_.out8(kTimerChannel0Port, static_cast<std::uint8_t>(divisor >> 8));
}

// With 7920 counts per tick, the sum passes 65535 on the ninth tick and chains once, keeping the
// BIOS clock's average. A chained call gets a copy of the registers and sends no end of interrupt
// here.
void TimerServices::acknowledgeOrChain(pc::Registers& registers) {
  std::uint32_t sum = std::uint32_t{chainAccumulator_} + countsPerTick_;
  chainAccumulator_ = static_cast<std::uint16_t>(sum);
  if (sum > 0xFFFF) {
    pc::Registers saved = registers;
    machine_.callFar(chain_, saved);
  } else {
    machine_.out8(kPicCommandPort, kEndOfInterrupt);
  }
}

// Interrupts are enabled during the procedure so further timer interrupts, and with them the
// output steps, go on during a long tick.
void TimerServices::callTickProcedure() {
  machine_.sti();
  if (tickProcedure_) tickProcedure_();
  machine_.cli();
}

void TimerServices::onTimerInterrupt(pc::Registers& registers) {
  if (handler_) {
    handler_->timerInterrupt(registers);
    return;
  }
  // No device handler selected: behave like the handler that was there before.
  pc::Registers saved = registers;
  machine_.callFar(chain_, saved);
}

}  // namespace brellix
