// The IRQ helpers: vector numbers of both PICs, installing a vector, and the 8259 masks.
#include "soundblaster/irq_vectors.h"

#include <gtest/gtest.h>

#include "pc/machine.h"

namespace soundblaster {
namespace {

// Mask registers of a PIC pair, enough to watch the mask services.
class MaskRegisters : public pc::PortDevice {
 public:
  std::uint8_t readPort(std::uint16_t port) override { return port == 0x21 ? master : slave; }
  void writePort(std::uint16_t port, std::uint8_t value) override { (port == 0x21 ? master : slave) = value; }
  std::uint8_t master = 0xFF, slave = 0xFF;
};

TEST(IrqMask, UnmaskSlaveAlsoOpensTheCascade) {
  pc::Machine machine;
  MaskRegisters masks;
  auto claimMaster = machine.ports().claim(0x21, 1, masks);
  auto claimSlave = machine.ports().claim(0xA1, 1, masks);

  unmaskIrq(machine, 10);
  EXPECT_EQ(masks.slave, 0xFF & ~0x04);
  EXPECT_EQ(masks.master, 0xFF & ~0x04);

  unmaskIrq(machine, 7);
  EXPECT_EQ(masks.master, 0xFF & ~0x04 & ~0x80);

  maskIrq(machine, 10);  // the cascade stays open
  EXPECT_EQ(masks.slave, 0xFF);
  EXPECT_EQ(masks.master, 0xFF & ~0x04 & ~0x80);
  maskIrq(machine, 7);
  EXPECT_EQ(masks.master, 0xFF & ~0x04);
}

TEST(InstallVector, ReturnsThePreviousHandler) {
  pc::Machine machine;
  const pc::FarPtr first = machine.registerHandler([](pc::Registers&) {});
  const pc::FarPtr second = machine.registerHandler([](pc::Registers&) {});
  machine.setVector(0x0F, first);
  EXPECT_EQ(installVector(machine, 7, second), first);
  EXPECT_EQ(machine.vector(0x0F), second);
  EXPECT_EQ(vectorOfIrq(10), 0x72);
  EXPECT_EQ(vectorOfIrq(0), 8);
}

}  // namespace
}  // namespace soundblaster
