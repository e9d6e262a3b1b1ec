// The timer interrupt on a standard PC: exact rates in virtual time and the BIOS clock.
#include <gtest/gtest.h>

#include "pc/bios/bios_timer.h"
#include "tests/pc/test_machine.h"

namespace pc {
namespace {

using testing::fastSettings;
using testing::programTimer;

TEST(TimerInterrupts, CountPerVirtualTimeIsExact) {
  struct Case {
    std::uint16_t divisor;
    int seconds;
    int interrupts;
  };
  // 1193180 / divisor interrupts per second, rounded down over the whole span.
  const Case cases[] = {{99, 1, 12052}, {99, 3, 36156}, {27, 1, 44191}, {0, 10, 182}};
  for (const Case& c : cases) {
    Machine m(fastSettings());
    installStandardPc(m);
    int count = 0;
    m.setVector(8, m.registerHandler([&](Registers&) {
      ++count;
      m.out8(0x20, 0x20);
    }));
    programTimer(m, c.divisor);
    m.advanceTo(m.now() + seconds(c.seconds));
    EXPECT_EQ(count, c.interrupts) << "divisor " << c.divisor;
  }
}

TEST(TimerInterrupts, BiosClockRunsAt18HzAlsoUnderAFastHandlerThatChains) {
  Machine m(fastSettings());
  installStandardPc(m);
  auto& bios = *m.find<BiosTimer>();
  std::uint32_t before = bios.tickCount();
  m.advanceBy(seconds(10));
  EXPECT_EQ(bios.tickCount() - before, 182u);  // 10 * 1193180 / 65536 = 182.06

  // A player's frame: 12052 Hz, chaining on the carry of a 16-bit accumulator of the counts
  // that passed, otherwise ending the interrupt itself.
  FarPtr previous = m.vector(8);
  std::uint16_t accumulator = 0;
  int ownEois = 0;
  m.setVector(8, m.registerHandler([&](Registers& regs) {
    std::uint32_t sum = accumulator + 99u;
    accumulator = static_cast<std::uint16_t>(sum);
    if (sum > 0xFFFF) {
      m.callFar(previous, regs);
    } else {
      ++ownEois;
      m.out8(0x20, 0x20);
    }
  }));
  programTimer(m, 99);
  before = bios.tickCount();
  m.advanceBy(seconds(10));
  // 120523 interrupts of 99 counts each: 11931777 counts, 182 whole BIOS ticks.
  EXPECT_EQ(bios.tickCount() - before, 182u);
  EXPECT_EQ(ownEois, 120523 - 182);
}

TEST(TimerInterrupts, TickCountRollsOverAtMidnight) {
  Machine m(fastSettings());
  installStandardPc(m);
  m.memory().write32(bda::kTickCount, BiosTimer::kTicksPerDay - 1);
  m.advanceBy(milliseconds(56));
  EXPECT_EQ(m.memory().read32(bda::kTickCount), 0u);
  EXPECT_EQ(m.memory().read8(bda::kMidnightFlag), 1);
}

TEST(TimerInterrupts, BiosTickCallsUserHook1Ch) {
  Machine m(fastSettings());
  installStandardPc(m);
  int hooks = 0;
  m.setVector(0x1C, m.registerHandler([&](Registers&) { ++hooks; }));
  m.advanceBy(seconds(1));
  EXPECT_EQ(hooks, 18);
}

TEST(TimerInterrupts, HandlerThatEnablesInterruptsIsInterruptedAgain) {
  Machine m(fastSettings());
  installStandardPc(m);
  int entered = 0;
  int deepest = 0;
  m.setVector(8, m.registerHandler([&](Registers&) {
    ++entered;
    deepest = std::max(deepest, m.interruptNesting());
    m.out8(0x20, 0x20);
    if (entered == 1) {
      m.sti();  // the long work of a tick procedure, with the sample clock still served
      m.advanceBy(milliseconds(5));
    }
  }));
  programTimer(m, 1193);  // 1 kHz
  m.advanceBy(milliseconds(2));
  EXPECT_GE(entered, 5);
  EXPECT_EQ(deepest, 2);
  EXPECT_EQ(m.interruptNesting(), 0);
}

TEST(PortRecorder, ListsAccessesInOrderWithTheirTimes) {
  Machine m(fastSettings());
  installStandardPc(m);
  m.setVector(8, m.registerHandler([&](Registers&) { m.out8(0x20, 0x20); }));
  PortRecorder recorder;
  m.ports().attachRecorder(&recorder);
  Ticks t0 = m.now();
  m.out8(0x43, 0x30);  // channel 0, mode 0: one interrupt 10 counts after the count is written
  m.out8(0x40, 10);
  m.out8(0x40, 0);
  for (int i = 0; i < 10; ++i) m.in8(0x300);  // nothing there: reads 0xFF
  m.ports().attachRecorder(nullptr);

  const auto& a = recorder.accesses();
  ASSERT_EQ(a.size(), 14u);
  EXPECT_EQ(a[0], (PortAccess{t0 + microseconds(1), 0x43, 0x30, true}));
  EXPECT_EQ(a[2], (PortAccess{t0 + microseconds(3), 0x40, 0, true}));
  // The interrupt comes 10 counts (8.4 us) after the count, during the 8th read; it is taken
  // after that read.
  Ticks expiry = t0 + microseconds(3) + pitCounts(10);
  for (std::size_t i = 1; i < a.size(); ++i) EXPECT_EQ(a[i].time, a[i - 1].time + microseconds(1));
  EXPECT_LT(a[10].time, expiry);
  EXPECT_GE(a[11].time, expiry);
  EXPECT_EQ(a[11], (PortAccess{t0 + microseconds(12), 0x300, 0xFF, false}));
  EXPECT_EQ(a[12], (PortAccess{t0 + microseconds(13), 0x20, 0x20, true}));
}

}  // namespace
}  // namespace pc
