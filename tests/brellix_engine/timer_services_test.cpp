// Timer rate rounding, the tick schedule, the hook's port writes and the chain to the BIOS clock.
#include "brellix/timer/timer_services.h"

#include <gtest/gtest.h>

#include "pc/machine.h"

namespace {

using namespace brellix;

TEST(TimerRateRounding, NearestAchievableRate) {
  struct Case { std::uint16_t wanted, rounded; };
  for (Case c : {Case{12000, 12052}, Case{44100, 44191}, Case{0, 88}, Case{1, 88}, Case{43400, 42613},
                 Case{44000, 44191}, Case{1000, 1000}, Case{150, 150}, Case{22050, 22095}, Case{65535, 65535}}) {
    EXPECT_EQ(TimerServices::rateRounding(c.wanted), c.rounded) << c.wanted;
  }
}

TEST(TimerRate, DivisorAndActualRate) {
  pc::Machine machine;
  TimerServices timer(machine);
  timer.setTimerRate(12000);
  EXPECT_EQ(timer.divisor(), 99);
  EXPECT_EQ(timer.actualRateHz(), 12052);
  timer.setTimerRate(44100);
  EXPECT_EQ(timer.divisor(), 27);
  EXPECT_EQ(timer.actualRateHz(), 44191);
}

TEST(TickSchedule, SamplesAndCountsPerTick) {
  pc::Machine machine;
  TimerServices timer(machine);
  timer.setTimerRate(12000);
  timer.setTickProcedure([] {}, 150);
  EXPECT_EQ(timer.samplesPerTick(), 80);
  EXPECT_EQ(timer.countsPerTick(), 99 * 80);
  EXPECT_EQ(timer.tickCountdown(), 1);

  timer.setTickProcedure([] {}, 0);  // no tick: no countdown, counts per tick = divisor
  EXPECT_EQ(timer.samplesPerTick(), 0);
  EXPECT_EQ(timer.tickCountdown(), 0);
  EXPECT_EQ(timer.countsPerTick(), 99);

  timer.setTimerRate(100);  // tick rate above the actual rate: every interrupt ticks
  timer.setTickProcedure([] {}, 150);
  EXPECT_EQ(timer.samplesPerTick(), 1);
}

TEST(HookTimer, ProgramsChannel0AndRestoresOnUnhook) {
  pc::Machine machine;
  pc::PortRecorder recorder;
  machine.ports().attachRecorder(&recorder);
  TimerServices timer(machine);
  const pc::FarPtr bios = machine.registerHandler([](pc::Registers&) {});
  machine.setVector(8, bios);

  timer.unhookTimer();  // not hooked: nothing happens
  EXPECT_TRUE(recorder.accesses().empty());
  EXPECT_EQ(machine.vector(8), bios);

  timer.setTimerRate(12000);
  timer.hookTimer();
  EXPECT_NE(machine.vector(8), bios);
  EXPECT_EQ(timer.previousHandler(), bios);
  EXPECT_EQ(recorder.writtenTo(0x43), (std::vector<std::uint8_t>{0x36}));
  EXPECT_EQ(recorder.writtenTo(0x40), (std::vector<std::uint8_t>{99, 0}));

  // A second hook (a rate change) only reprograms the divisor.
  timer.setTimerRate(44100);
  timer.hookTimer();
  EXPECT_EQ(timer.previousHandler(), bios);
  EXPECT_EQ(recorder.writtenTo(0x40), (std::vector<std::uint8_t>{99, 0, 27, 0}));

  recorder.clear();
  timer.unhookTimer();
  EXPECT_EQ(machine.vector(8), bios);
  EXPECT_EQ(recorder.writtenTo(0x43), (std::vector<std::uint8_t>{0x36}));
  EXPECT_EQ(recorder.writtenTo(0x40), (std::vector<std::uint8_t>{0, 0}));
  EXPECT_FALSE(timer.hooked());
}

// A handler that runs the common frame with an output step that counts.
class CountingHandler : public TimerHandler {
 public:
  explicit CountingHandler(TimerServices& timer) : timer_(timer) {}
  void timerInterrupt(pc::Registers& registers) override {
    timer_.runHandlerFrame(registers, [this] { ++outputs; });
  }
  int outputs = 0;

 private:
  TimerServices& timer_;
};

TEST(HandlerFrame, TicksAtTheTickRateAndChainsAtTheBiosAverage) {
  pc::Machine machine;
  pc::PortRecorder recorder;
  machine.ports().attachRecorder(&recorder);
  TimerServices timer(machine);
  int biosCalls = 0;
  machine.setVector(8, machine.registerHandler([&](pc::Registers&) { ++biosCalls; }));
  CountingHandler handler(timer);
  timer.setHandler(&handler);
  int ticks = 0;
  bool interruptsOnDuringTick = false;
  timer.setTimerRate(12000);
  timer.setTickProcedure([&] { ++ticks; interruptsOnDuringTick = machine.interruptsEnabled(); }, 150);
  timer.hookTimer();
  recorder.clear();

  // One second of interrupts at 12052 Hz, entered the way the machine enters a handler.
  const int interrupts = 12052;
  for (int i = 0; i < interrupts; ++i) {
    pc::Registers regs;
    machine.cli();
    machine.callFar(machine.vector(8), regs);
    machine.sti();
  }
  EXPECT_EQ(handler.outputs, interrupts);
  // The first interrupt ticks (countdown 1), then one tick every 80 samples.
  EXPECT_EQ(ticks, 1 + (interrupts - 1) / 80);
  EXPECT_TRUE(interruptsOnDuringTick);
  // 151 ticks of 7920 input counts each: the BIOS handler runs once per 65536 counts.
  EXPECT_EQ(biosCalls, (ticks * 7920) / 65536);
  // Every interrupt is acknowledged exactly once: by the frame, or by the BIOS handler it chained to.
  EXPECT_EQ(static_cast<int>(recorder.writtenTo(0x20).size()) + biosCalls, interrupts);
}

}  // namespace
