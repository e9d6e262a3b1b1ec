// What the machine hands out and takes back: interrupt-handler addresses (reused once
// released, never while the released handler still runs) and port ranges (a claim that
// overlaps another device's ports is refused, the owner keeps them).
#include <gtest/gtest.h>

#include <set>

#include "pc/machine.h"

namespace pc {
namespace {

TEST(HandlerAddresses, ReleasedAddressesAreReusedSoTheTableNeverWraps) {
  Machine m;
  const FarPtr kept = m.registerHandler([](Registers& r) { r.ax = 1; });
  std::set<std::uint16_t> offsets;
  for (int i = 0; i < 70000; ++i) {
    const FarPtr address = m.registerHandler([i](Registers& r) { r.ax = static_cast<std::uint16_t>(i); });
    ASSERT_TRUE(m.isNativeHandler(address));
    offsets.insert(address.offset);
    Registers r;
    m.callFar(address, r);
    ASSERT_EQ(r.ax, static_cast<std::uint16_t>(i));
    m.releaseHandler(address);
  }
  EXPECT_EQ(offsets.size(), 1u);
  EXPECT_EQ(m.handlersInUse(), 1u);
  Registers r;
  m.callFar(kept, r);
  EXPECT_EQ(r.ax, 1);  // the handler kept all along still answers at its address
}

TEST(HandlerAddresses, AHandlerThatReleasesItselfKeepsItsSlotUntilItReturns) {
  Machine m;
  FarPtr self{};
  FarPtr registeredInside{};
  int ran = 0;
  self = m.registerHandler([&](Registers&) {
    m.releaseHandler(self);
    // Registered while the released handler still runs: it must get another address.
    registeredInside = m.registerHandler([&ran](Registers&) { ++ran; });
  });
  Registers r;
  m.callFar(self, r);
  EXPECT_NE(registeredInside, self);
  EXPECT_FALSE(m.isNativeHandler(self));
  m.callFar(registeredInside, r);
  EXPECT_EQ(ran, 1);
  // Once it has returned, the released address is handed out again.
  const FarPtr next = m.registerHandler([](Registers&) {});
  EXPECT_EQ(next, self);
  EXPECT_EQ(m.handlersInUse(), 2u);
}

class Register final : public PortDevice {
 public:
  std::uint8_t readPort(std::uint16_t) override { return value; }
  void writePort(std::uint16_t, std::uint8_t v) override { value = v; }
  std::uint8_t value = 0;
};

TEST(PortClaims, AnOverlappingClaimIsRefusedAndTheOwnerKeepsItsPorts) {
  Machine m;
  Register owner;
  Register intruder;
  PortClaim first = m.ports().claim(0x378, 3, owner);
  ASSERT_TRUE(first.claimed());
  {
    PortClaim overlapping = m.ports().claim(0x37A, 6, intruder);
    EXPECT_FALSE(overlapping.claimed());
  }  // dropping the refused claim frees nothing
  ASSERT_EQ(m.ports().refusedClaims().size(), 1u);
  EXPECT_EQ(m.ports().refusedClaims()[0].first, 0x37A);
  EXPECT_EQ(m.ports().refusedClaims()[0].count, 6);
  m.out8(0x37A, 0x55);
  EXPECT_EQ(owner.value, 0x55);
  EXPECT_EQ(intruder.value, 0);
  EXPECT_EQ(m.in8(0x37B), 0xFF);  // not claimed by anyone: the intruder got none of its range

  // The same device may claim its own ports again (an alias), and a neighbouring range is free.
  PortClaim again = m.ports().claim(0x379, 2, owner);
  EXPECT_TRUE(again.claimed());
  PortClaim next = m.ports().claim(0x37B, 5, intruder);
  EXPECT_TRUE(next.claimed());
  m.out8(0x37C, 7);
  EXPECT_EQ(intruder.value, 7);

  first.release();
  m.out8(0x378, 1);
  EXPECT_EQ(owner.value, 0x55);  // released
  m.out8(0x37C, 9);
  EXPECT_EQ(intruder.value, 9);  // the neighbour's claim is untouched
}

}  // namespace
}  // namespace pc
