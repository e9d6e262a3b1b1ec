// The DPMI host: presence check on int 2Fh, version and free memory on int 31h, all from the
// machine's settings; other multiplex calls pass on, and without a host nothing answers.
#include <tuple>

#include "dos_fixture.h"
#include "pc/dpmi/dpmi_host.h"

namespace pc::testing {
namespace {

// Loads AX and an optional host buffer, raises the interrupt, and returns the registers as the
// handler left them.
Registers callInterrupt(Machine& machine, std::uint8_t number, std::uint16_t ax, void* buffer = nullptr) {
  Registers r;
  r.ax = ax;
  r.buffer = buffer;
  machine.interrupt(number, r);
  return r;
}

struct HostCase {
  const char* cpu;
  const char* mode;
  const char* version;
  const char* vm;
  std::uint16_t expectedVersion;
  std::uint16_t expectedFlags;
  std::uint8_t expectedCpu;
};

class DpmiHostTest : public ::testing::TestWithParam<HostCase> {};

TEST_P(DpmiHostTest, ReportsTheSettingsThroughPresenceCheckAndVersion) {
  const HostCase& c = GetParam();
  // Settings are read from this map of environment variables; the 2048 KB heap sets the free
  // memory checked below.
  Settings settings = Settings::fromEnvironment(
      {{"PCSIM_CPU", c.cpu}, {"PCSIM_DPMI", c.mode}, {"PCSIM_DPMI_VERSION", c.version}, {"PCSIM_DPMI_VM", c.vm}, {"PCSIM_HEAP_KB", "2048"}});
  Machine machine(settings);
  installDos(machine);

  Registers presence = callInterrupt(machine, 0x2F, 0x1687);
  EXPECT_EQ(presence.ax, 0);
  // The presence check returns in BX only the 32-bit flag of the host's flags.
  EXPECT_EQ(presence.bx, c.expectedFlags & DpmiHost::kFlag32Bit);
  EXPECT_EQ(presence.cl(), c.expectedCpu);
  // DH is the major and DL the minor version: "0.90" gives 0x005A and "1.0" gives 0x0100.
  EXPECT_EQ((presence.dh() << 8) | presence.dl(), c.expectedVersion);

  Registers version = callInterrupt(machine, 0x31, 0x0400);
  EXPECT_FALSE(version.carry());
  EXPECT_EQ(version.ax, c.expectedVersion);
  EXPECT_EQ(version.bx, c.expectedFlags);
  EXPECT_EQ(version.cl(), c.expectedCpu);
  EXPECT_EQ(version.dx, 0x0870);

  DpmiHost::FreeMemoryInfo info;
  Registers memory = callInterrupt(machine, 0x31, 0x0500, &info);
  EXPECT_FALSE(memory.carry());
  // The 2048 KB heap is reported in bytes: 2048 × 1024.
  EXPECT_EQ(info.largestFreeBlockBytes, 2048u * 1024u);
  EXPECT_EQ(info.fields[10], 0xFFFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(Settings, DpmiHostTest,
                         ::testing::Values(HostCase{"486", "real", "0.90", "1", 0x005A, 0x0007, 4},
                                           HostCase{"386", "v86", "1.0", "0", 0x0100, 0x0001, 3},
                                           HostCase{"286", "real", "0.9", "0", 0x0009, 0x0002, 2},
                                           // values the settings refuse (the run would end before it starts) leave the defaults
                                           HostCase{"586", "v86", "x.y", "1", 0x005A, 0x0005, 4}));

TEST(DpmiHost, OtherMultiplexCallsPassOnAndUnknownServicesFail) {
  Machine machine;
  installDos(machine);
  Registers other = callInterrupt(machine, 0x2F, 0xF500);
  EXPECT_EQ(other.ax, 0xF500);  // DOS's own multiplex handler leaves it alone
  // Function 0501h is not answered, so carry is set and AX returns 0x8001.
  Registers unknown = callInterrupt(machine, 0x31, 0x0501);
  EXPECT_TRUE(unknown.carry());
  EXPECT_EQ(unknown.ax, 0x8001);
}

TEST(DpmiHost, NoneMeansNoAnswer) {
  Machine machine(Settings::fromEnvironment({{"PCSIM_DPMI", "none"}}));
  installDos(machine);
  // With PCSIM_DPMI set to none, no host is installed, and the presence call leaves AX as it was.
  EXPECT_EQ(machine.find<DpmiHost>(), nullptr);
  Registers presence = callInterrupt(machine, 0x2F, 0x1687);
  EXPECT_EQ(presence.ax, 0x1687);
}

}  // namespace
}  // namespace pc::testing
