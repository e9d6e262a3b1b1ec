// The 8237 pair: programming through the ports, auto-initialise wrap, terminal count, read-back.
#include "pc/devices/sound/dma_controller.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

// Built on a bare machine; tests drive its ports through the machine and pull units with
// readFromMemory as a device would.
struct DmaTest : ::testing::Test {
  Machine machine;
  DmaController dma{machine};

  // Programs an 8-bit channel the way a program does: mask, flip-flop, mode, address, page, count, unmask.
  void programByteChannel(int channel, std::uint8_t mode, std::uint32_t linear, std::uint16_t length) {
    // Page register ports of channels 0 to 3, in channel order.
    static constexpr std::uint16_t kPage[] = {0x87, 0x83, 0x81, 0x82};
    machine.out8(0x0A, static_cast<std::uint8_t>(channel | 4));
    // Clearing the flip-flop makes the next two writes to a 16-bit register go low byte, then
    // high.
    machine.out8(0x0C, 0);
    machine.out8(0x0B, static_cast<std::uint8_t>(mode | channel));
    machine.out8(static_cast<std::uint16_t>(channel * 2), linear & 0xFF);
    machine.out8(static_cast<std::uint16_t>(channel * 2), (linear >> 8) & 0xFF);
    machine.out8(kPage[channel], static_cast<std::uint8_t>(linear >> 16));
    // The 8237 moves count + 1 units, so length - 1 is written.
    machine.out8(static_cast<std::uint16_t>(channel * 2 + 1), (length - 1) & 0xFF);
    machine.out8(static_cast<std::uint16_t>(channel * 2 + 1), (length - 1) >> 8);
    machine.out8(0x0A, static_cast<std::uint8_t>(channel));
  }
  std::uint16_t readCount(int channel) {
    machine.out8(0x0C, 0);
    const std::uint8_t low = machine.in8(static_cast<std::uint16_t>(channel * 2 + 1));
    const std::uint8_t high = machine.in8(static_cast<std::uint16_t>(channel * 2 + 1));
    return static_cast<std::uint16_t>(low | (high << 8));
  }
};

TEST_F(DmaTest, AutoInitialiseWrapsToTheStartAndReportsEachTerminalCount) {
  for (int i = 0; i < 4; ++i) machine.memory().write8(0x2FFFC + i, static_cast<std::uint8_t>(10 + i));
  // Mode 0x58 is single transfer, auto-initialise, read from memory, over the four bytes 0x2FFFC
  // to 0x2FFFF.
  programByteChannel(1, 0x58, 0x2FFFC, 4);
  std::vector<std::uint16_t> values;
  std::vector<bool> terminal;
  for (int i = 0; i < 10; ++i) {
    auto unit = dma.readFromMemory(1);
    ASSERT_TRUE(unit.has_value()) << i;
    values.push_back(unit->value);
    terminal.push_back(unit->terminalCount);
  }
  EXPECT_EQ(values, (std::vector<std::uint16_t>{10, 11, 12, 13, 10, 11, 12, 13, 10, 11}));
  EXPECT_EQ(terminal, (std::vector<bool>{false, false, false, true, false, false, false, true, false, false}));
  EXPECT_EQ(readCount(1), 1);  // two units into the third round of four
  // Status bits 0 to 3 are the terminal-count flags of channels 0 to 3, so channel 1 shows as
  // 0x02.
  EXPECT_EQ(machine.in8(0x08) & 0x0F, 0x02);  // terminal count of channel 1, cleared by the read
  EXPECT_EQ(machine.in8(0x08) & 0x0F, 0x00);
}

TEST_F(DmaTest, SingleCycleChannelMasksItselfAtTerminalCount) {
  // Mode 0x48 has no auto-initialise: after two units the count goes below 0 to 0xFFFF and the
  // channel stops serving.
  programByteChannel(3, 0x48, 0x12345, 2);
  EXPECT_TRUE(dma.readFromMemory(3).has_value());
  auto last = dma.readFromMemory(3);
  ASSERT_TRUE(last.has_value());
  EXPECT_TRUE(last->terminalCount);
  EXPECT_FALSE(dma.readFromMemory(3).has_value());
  EXPECT_TRUE(dma.masked(3));
  EXPECT_EQ(readCount(3), 0xFFFF);
}

TEST_F(DmaTest, ByteChannelStaysInsideItsPageAndWordChannelsAddressWords) {
  machine.memory().write8(0x30000, 0x77);  // not 0x40000: the page does not carry
  // Reads 0x3FFFF first, then the address wraps inside page 0x03 to 0x30000.
  programByteChannel(0, 0x58, 0x3FFFF, 2);
  dma.readFromMemory(0);
  EXPECT_EQ(dma.readFromMemory(0)->value, 0x77);

  // Channel 5: word address 0x8000 in page 0x02 is byte address 0x30000.
  machine.memory().write16(0x30000, 0xBEEF);
  // The second controller's registers lie two ports apart from 0xC0, with 0x8B as channel 5's
  // page; a count of 0 means one word, so the first unit is also the terminal count.
  machine.out8(0xD4, 4 | 1);  // mask channel 5
  machine.out8(0xD8, 0);
  machine.out8(0xD6, 0x58 | 1);
  machine.out8(0xC4, 0x00);
  machine.out8(0xC4, 0x80);
  machine.out8(0x8B, 0x02);
  machine.out8(0xC6, 0);
  machine.out8(0xC6, 0);
  machine.out8(0xD4, 1);
  auto unit = dma.readFromMemory(5);
  ASSERT_TRUE(unit.has_value());
  EXPECT_EQ(unit->value, 0xBEEF);
  EXPECT_TRUE(unit->terminalCount);
}

TEST_F(DmaTest, MaskedOrDisabledChannelsDoNotServe) {
  programByteChannel(1, 0x58, 0x1000, 16);
  machine.out8(0x0A, 4 | 1);
  EXPECT_FALSE(dma.readFromMemory(1).has_value());
  machine.out8(0x0A, 1);
  // With the command register's disable bit set no channel serves until the register is written
  // with 0.
  machine.out8(0x08, DmaController::kCommandDisable);
  EXPECT_FALSE(dma.readFromMemory(1).has_value());
  machine.out8(0x08, 0);
  EXPECT_TRUE(dma.readFromMemory(1).has_value());
  EXPECT_FALSE(dma.readFromMemory(4).has_value());  // the cascade
}

TEST_F(DmaTest, AccessHookRunsBeforeEveryPortAccess) {
  int calls = 0;
  // The hook runs once for each access to the controller's ports, page registers included.
  dma.setAccessHook([&] { ++calls; });
  machine.out8(0x0C, 0);
  machine.in8(0x03);
  machine.in8(0x83);
  EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace pc
