// The player's timer: channel 0 of the interval timer reprogrammed to the output rate, the
// selected device's handler on interrupt 8, the ~150 Hz tick procedure run from inside that
// handler, and the chain that keeps the BIOS clock at its 18.2 Hz average.
#pragma once

#include <cstdint>
#include <functional>

#include "brellix/timer/rate_rounding.h"
#include "pc/machine.h"

namespace brellix {

// The device side of the timer interrupt: what runs at every interrupt while the device is
// hooked. Most devices run the common frame (TimerServices::runHandlerFrame) around their
// one-sample output step.
class TimerHandler {
 public:
  virtual ~TimerHandler() = default;
  virtual void timerInterrupt(pc::Registers& registers) = 0;
};

class TimerServices {
 public:
  static constexpr std::uint16_t kTimerControlPort = 0x43;
  static constexpr std::uint16_t kTimerChannel0Port = 0x40;
  static constexpr std::uint8_t kChannel0SquareWave = 0x36;  // channel 0, low then high byte, mode 3, binary
  static constexpr std::uint16_t kPicCommandPort = 0x20;
  static constexpr std::uint8_t kEndOfInterrupt = 0x20;
  static constexpr std::uint8_t kTimerVector = 8;

  explicit TimerServices(pc::Machine& machine);
  ~TimerServices();
  TimerServices(const TimerServices&) = delete;
  TimerServices& operator=(const TimerServices&) = delete;

  // The achievable rate nearest to `rateHz` (every timer-driven device's adjustRate).
  static std::uint16_t rateRounding(std::uint16_t rateHz) { return roundTimerRate(rateHz); }

  // Divisor and actual rate for a wanted rate; the hardware is not touched.
  void setTimerRate(std::uint16_t rateHz);
  // Installs the procedure (interrupts disabled) and recomputes the tick schedule.
  void setTickProcedure(std::function<void()> procedure, std::uint8_t tickRate);
  // The handler hookTimer installs: the selected device's, or none.
  void setHandler(TimerHandler* handler) { handler_ = handler; }
  // Takes over interrupt 8 (once) and programs channel 0 with the divisor (every time).
  void hookTimer();
  // Gives interrupt 8 back and restores the standard 18.2 Hz period; nothing when not hooked.
  void unhookTimer();
  // set timer rate + hook timer: the setup of the timer-driven devices.
  void timerSetup(std::uint16_t rateHz) {
    setTimerRate(rateHz);
    hookTimer();
  }

  // The common handler frame: the output step with interrupts disabled, then the tick
  // countdown, end of interrupt or chain to the previous handler, and on a tick the tick
  // procedure with interrupts enabled.
  template <class OutputStep>
  void runHandlerFrame(pc::Registers& registers, OutputStep&& outputStep) {
    outputStep();
    if (--tickCountdown_ == 0) {
      tickCountdown_ = samplesPerTick_;
      acknowledgeOrChain(registers);
      callTickProcedure();
    } else {
      machine_.out8(kPicCommandPort, kEndOfInterrupt);
    }
  }
  // Adds counts per tick to the chain accumulator; a carry (65536 input counts, one BIOS
  // clock tick) calls the previous handler, which acknowledges the interrupt itself.
  void acknowledgeOrChain(pc::Registers& registers);
  // Runs the tick procedure with interrupts enabled, then disables them again.
  void callTickProcedure();
  // Runs the tick procedure as it is, for devices paced from the main program's loop.
  void runTickProcedure() {
    if (tickProcedure_) tickProcedure_();
  }

  bool hooked() const { return hooked_; }
  std::uint16_t divisor() const { return divisor_; }
  std::uint16_t actualRateHz() const { return actualRateHz_; }
  std::uint8_t tickRate() const { return tickRate_; }
  std::uint16_t samplesPerTick() const { return samplesPerTick_; }
  std::uint16_t countsPerTick() const { return countsPerTick_; }
  std::uint16_t tickCountdown() const { return tickCountdown_; }
  void setTickCountdown(std::uint16_t countdown) { tickCountdown_ = countdown; }
  std::uint16_t chainAccumulator() const { return chainAccumulator_; }
  pc::FarPtr previousHandler() const { return chain_; }

 private:
  void recomputeTickSchedule();
  void programChannel0(std::uint16_t divisor);
  void onTimerInterrupt(pc::Registers& registers);

  pc::Machine& machine_;
  pc::FarPtr entry_;  // the native interrupt 8 routine installed while hooked
  TimerHandler* handler_ = nullptr;
  std::function<void()> tickProcedure_;
  std::uint16_t divisor_ = 0xFFFF;
  std::uint16_t actualRateHz_ = 18;
  std::uint8_t tickRate_ = 0;
  std::uint16_t samplesPerTick_ = 0;
  std::uint16_t tickCountdown_ = 0;
  std::uint16_t countsPerTick_ = 0xFFFF;
  std::uint16_t chainAccumulator_ = 0;
  bool hooked_ = false;
  pc::FarPtr chain_ = pc::Machine::kIretStub;
};

}  // namespace brellix
