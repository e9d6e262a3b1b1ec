// The kit's timer service: chained at the BIOS rate while installed, vector 8 and the timer
// rate given back by KitRemoveTimer, and by the program's end when it skips the closing calls.
#include <gtest/gtest.h>

#include "kit_machine.h"
#include "soundkit/kit_state.h"
#include "soundkit/sound_kit.h"

namespace soundkit::testing {
namespace {

constexpr double kBiosHz = 1'193'180.0 / 65536.0;

// A resident watch hooked on the timer before the kit: counts what reaches it and chains on.
struct TimerWatch {
  explicit TimerWatch(pc::Machine& machine) : machine(machine) {
    entry = machine.registerHandler([this](pc::Registers& r) {
      ++count;
      callPrevious(r);
    });
    previous = machine.vector(8);
    machine.setVector(8, entry);
  }
  void callPrevious(pc::Registers& r) { machine.callFar(previous, r); }
  pc::Machine& machine;
  pc::FarPtr entry;
  pc::FarPtr previous;
  int count = 0;
};

CardRecord initKit(SoundKit& kit) {
  CardRecord card{};
  EXPECT_EQ(kit.KitInit(card, 22000, 2048, option::kDetect | option::kSixteenBitMixing), result::kOk);
  return card;
}

TEST(KitTimer, ChainsEveryInterruptSoTheTickCountAndResidentWatchesGoOn) {
  KitMachine pc;
  TimerWatch watch(pc.machine);
  SoundKit kit(pc.machine);
  initKit(kit);
  EXPECT_NE(pc.machine.vector(8), watch.entry);
  const std::uint32_t ticksBefore = pc::bios::tickCount(pc.machine);
  const int watchBefore = watch.count;
  const double start = pc.seconds();
  pc.machine.advanceBy(pc::milliseconds(3000));
  const double expected = (pc.seconds() - start) * kBiosHz;
  EXPECT_NEAR(pc::bios::tickCount(pc.machine) - ticksBefore, expected, 1.5);
  EXPECT_NEAR(watch.count - watchBefore, expected, 1.5);
  EXPECT_NEAR(kit.state().timer().interrupts(), expected, 1.5);
}

TEST(KitTimer, RemoveTimerGivesVectorEightAndTheBiosRateBack) {
  KitMachine pc;
  const pc::FarPtr before = pc.machine.vector(8);
  SoundKit kit(pc.machine);
  initKit(kit);
  EXPECT_NE(pc.machine.vector(8), before);
  kit.KitRemoveTimer();
  EXPECT_EQ(pc.machine.vector(8), before);
  EXPECT_EQ(pc.timerDivisor(), 65536u);
  const std::uint32_t ticks = pc::bios::tickCount(pc.machine);
  pc.machine.advanceBy(pc::milliseconds(1100));
  EXPECT_NEAR(pc::bios::tickCount(pc.machine) - ticks, 20, 1);
}

TEST(KitTimer, AProgramThatSkipsTheClosingCallsLeavesNothingBehind) {
  KitMachine pc;
  const pc::FarPtr before = pc.machine.vector(8);
  const std::uint8_t masterMask = pc.machine.in8(0x21);
  // The kit lives beyond the program's body (as in a program object): the end of the program
  // undoes what KitInit installed.
  auto kit = std::make_unique<SoundKit>(pc.machine);
  pc.runProgram("KOSTRAND", [&](pc::Machine&) {
    initKit(*kit);
    return 0;
  });
  EXPECT_EQ(pc.machine.vector(8), before);
  EXPECT_EQ(pc.machine.in8(0x21), masterMask);
  EXPECT_FALSE(kit->state().timer().installed());
  kit.reset();
  EXPECT_EQ(pc.machine.vector(8), before);

  // A kit that goes out of scope with the program's body does the same.
  pc.runProgram("OTHER", [&](pc::Machine& m) {
    SoundKit local(m);
    initKit(local);
    return 0;
  });
  EXPECT_EQ(pc.machine.vector(8), before);
}

TEST(KitTimer, ALaterHookOnTopKeepsItsChainWhenTheKitGoesAway) {
  KitMachine pc;
  auto kit = std::make_unique<SoundKit>(pc.machine);
  initKit(*kit);
  TimerWatch onTop(pc.machine);  // hooked after the kit, chains to it
  kit.reset();
  EXPECT_EQ(pc.machine.vector(8), onTop.entry);
  const std::uint32_t ticks = pc::bios::tickCount(pc.machine);
  pc.machine.advanceBy(pc::milliseconds(1100));
  EXPECT_NEAR(pc::bios::tickCount(pc.machine) - ticks, 20, 1);  // still reaches the BIOS
}

}  // namespace
}  // namespace soundkit::testing
