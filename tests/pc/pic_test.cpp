// 8259 pair: masking, priority, end of interrupt, register reads, cascade, initialisation.
#include <gtest/gtest.h>

#include <vector>

#include "pc/devices/pic.h"
#include "pc/machine.h"

namespace pc {
namespace {

class PicTest : public ::testing::Test {
 protected:
  PicTest() : pic(machine.add(std::make_unique<Pic>(machine))) {
    for (int v = 0; v < 256; ++v) {
      auto number = static_cast<std::uint8_t>(v);
      machine.setVector(number, machine.registerHandler([this, number](Registers&) {
        served.push_back(number);
        if (autoEoi) endOfInterrupt(number);
      }));
    }
  }
  // Device requests are taken at the next service point, as an instruction boundary.
  void raise(int irq) {
    pic.raise(irq);
    machine.advanceBy(0);
  }
  void endOfInterrupt(std::uint8_t vector) {
    if (vector >= 0x70) machine.out8(0xA0, 0x20);
    machine.out8(0x20, 0x20);
  }

  Machine machine;
  Pic& pic;
  std::vector<std::uint8_t> served;
  bool autoEoi = true;
};

TEST_F(PicTest, MaskedLineWaitsUntilUnmasked) {
  raise(3);  // IRQ 3 is masked by the BIOS
  machine.sti();
  EXPECT_TRUE(served.empty());
  EXPECT_EQ(pic.requestRegister() & 0x08, 0x08);
  machine.out8(0x21, machine.in8(0x21) & ~0x08);
  EXPECT_EQ(served, (std::vector<std::uint8_t>{0x0B}));
}

TEST_F(PicTest, RequestsAreServedInPriorityOrder) {
  machine.out8(0x21, 0x00);
  machine.cli();
  raise(6);
  raise(3);
  raise(0);
  EXPECT_TRUE(served.empty());
  machine.sti();
  EXPECT_EQ(served, (std::vector<std::uint8_t>{0x08, 0x0B, 0x0E}));
}

TEST_F(PicTest, InServiceLineBlocksLowerUntilEndOfInterrupt) {
  machine.out8(0x21, 0x00);
  autoEoi = false;
  raise(3);
  ASSERT_EQ(served.size(), 1u);
  EXPECT_EQ(pic.inServiceRegister(), 0x08);
  raise(5);  // lower priority: waits
  EXPECT_EQ(served.size(), 1u);
  raise(1);  // higher priority: gets through
  EXPECT_EQ(served.back(), 0x09);
  machine.out8(0x20, 0x20);  // ends IRQ 1, the highest in service
  EXPECT_EQ(pic.inServiceRegister(), 0x08);
  EXPECT_EQ(served.size(), 2u);
  machine.out8(0x20, 0x63);  // specific EOI for IRQ 3
  EXPECT_EQ(served.back(), 0x0D);
  EXPECT_EQ(pic.inServiceRegister(), 0x20);
}

TEST_F(PicTest, Ocw3SelectsWhichRegisterTheCommandPortReads) {
  machine.out8(0x21, 0x00);
  autoEoi = false;
  raise(4);
  machine.cli();
  raise(6);
  machine.out8(0x20, 0x0B);
  EXPECT_EQ(machine.in8(0x20), 0x10);  // ISR
  machine.out8(0x20, 0x0A);
  EXPECT_EQ(machine.in8(0x20), 0x40);  // IRR
  EXPECT_EQ(machine.in8(0x21), 0x00);  // the data port reads the mask
}

TEST_F(PicTest, SlaveLinesCascadeThroughLineTwo) {
  autoEoi = false;
  machine.out8(0xA1, machine.in8(0xA1) & ~0x04);  // unmask IRQ 10
  raise(10);
  ASSERT_EQ(served, (std::vector<std::uint8_t>{0x72}));
  EXPECT_EQ(pic.inServiceRegister(true), 0x04);
  EXPECT_EQ(pic.inServiceRegister(false), 0x04);
  raise(3);
  machine.out8(0x21, 0x00);
  EXPECT_EQ(served.size(), 1u);  // the cascade line in service blocks IRQ 3
  machine.out8(0xA0, 0x20);
  machine.out8(0x20, 0x20);
  EXPECT_EQ(served.back(), 0x0B);
}

TEST_F(PicTest, InitialisationSequenceSetsVectorBaseAndClearsMask) {
  machine.out8(0x20, 0x11);  // ICW1: edge, cascade, ICW4 follows
  machine.out8(0x21, 0x50);  // ICW2
  machine.out8(0x21, 0x04);  // ICW3
  machine.out8(0x21, 0x01);  // ICW4: 8086 mode
  EXPECT_EQ(pic.vectorBase(), 0x50);
  EXPECT_EQ(machine.in8(0x21), 0x00);
  raise(5);
  EXPECT_EQ(served, (std::vector<std::uint8_t>{0x55}));
}

TEST_F(PicTest, LoweredLineWithdrawsItsRequestAndPulseRelatches) {
  machine.out8(0x21, 0x00);
  machine.cli();
  raise(4);
  pic.lower(4);
  raise(4);  // a new edge
  raise(4);  // still high: no second request
  machine.sti();
  EXPECT_EQ(served.size(), 1u);
  pic.pulse(4);
  machine.advanceBy(0);
  EXPECT_EQ(served.size(), 2u);
}

}  // namespace
}  // namespace pc
