// Registers, flip-flop, masks and unit transfers of the 8237 pair and its page registers.
#include "pc/devices/sound/dma_controller.h"

#include <algorithm>
#include <cstring>

namespace pc {

namespace {

// Page register port of each channel (channel 4's page is never used: it cascades).
constexpr std::array<std::uint16_t, 8> kPagePort = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};

// Register numbers within a controller.
constexpr int kStatusCommand = 8;
// Registers 0-7 are the address and count pairs of the four channels; the numbers from 8 up are
// the shared control registers, and both controllers use the same numbering.
constexpr int kRequest = 9;
constexpr int kSingleMask = 10;
constexpr int kMode = 11;
constexpr int kClearFlipFlop = 12;
constexpr int kMasterClear = 13;
constexpr int kClearMasks = 14;
constexpr int kAllMasks = 15;

}  // namespace

// The second controller has a register only on each even port, so its 16 registers need 32 ports.
// The page claim covers 0x81 through 0x8F, which includes every port in kPagePort.
DmaController::DmaController(Machine& machine) : machine_(machine) {
  firstClaim_ = machine.ports().claim(kFirstBase, 16, *this);
  secondClaim_ = machine.ports().claim(kSecondBase, 32, *this);
  pageClaim_ = machine.ports().claim(kPageBase, kPageCount, *this);
}

// Looks up pages_ at the channel's page port minus kPageBase. For example, channel 5 uses port
// 0x8B, which is entry 10. Masking the channel with 7 keeps the lookup inside the table.
std::uint8_t DmaController::page(int channel) const { return pages_[kPagePort[channel & 7] - kPageBase]; }

bool DmaController::masked(int channel) const { return channels_[channel & 7].masked; }

// Channel 4 never serves because it cascades. Any other channel serves only while it is unmasked
// and its controller's command register has the disable bit clear.
bool DmaController::serving(int channel) const {
  if (channel < 0 || channel > 7 || channel == 4) return false;
  return !channels_[channel].masked && (controllerOf(channel).command & kCommandDisable) == 0;
}

std::uint32_t DmaController::nextLinearAddress(int channel) const {
  const Channel& c = channels_[channel & 7];
  // Word channels count in words. The address is shifted left once and the page's lowest bit is
  // dropped. For example, page 0x13 with address 0x8000 gives 0x120000 | 0x10000 = 0x130000.
  if (wordChannel(channel)) return (std::uint32_t{page(channel) & 0xFEu} << 16) | (std::uint32_t{c.currentAddress} << 1);
  return (std::uint32_t{page(channel)} << 16) | c.currentAddress;
}

// Steps the address one unit in the mode's direction, wrapping within 16 bits, and then counts
// down. The terminal unit is the one moved while the count is already zero, so a programmed count
// of N moves N + 1 units.
void DmaController::advance(int channel, Unit& unit) {
  Channel& c = channels_[channel];
  c.currentAddress = static_cast<std::uint16_t>(c.mode & kModeDecrement ? c.currentAddress - 1 : c.currentAddress + 1);
  unit.terminalCount = c.currentCount == 0;
  c.currentCount = static_cast<std::uint16_t>(c.currentCount - 1);
  if (unit.terminalCount) reachTerminalCount(channel);
}

void DmaController::reachTerminalCount(int channel) {
  Channel& c = channels_[channel];
  // The status bit is the channel within its controller: channel 6 sets bit 2 of the second
  // controller's status.
  controllerOf(channel).status |= static_cast<std::uint8_t>(1u << (channel & 3));
  // Without auto-initialise the channel masks itself, so serving turns false and later pulls come
  // back empty until the program unmasks it.
  if (c.mode & kModeAutoInit) {
    c.currentAddress = c.baseAddress;
    c.currentCount = c.baseCount;
  } else {
    c.masked = true;
  }
}

std::optional<DmaController::Unit> DmaController::readFromMemory(int channel) {
  if (!serving(channel)) return std::nullopt;
  Unit unit;
  const std::uint32_t linear = nextLinearAddress(channel);
  unit.value = wordChannel(channel) ? machine_.memory().read16(linear) : machine_.memory().read8(linear);
  // The observer sees the unit before the address and count move. The unit's terminalCount is
  // filled in afterwards by advance.
  if (observer_) observer_(channel, unit.value);
  advance(channel, unit);
  return unit;
}

std::size_t DmaController::readBytes(int channel, std::span<std::uint8_t> out) {
  // Only byte channels take this path, so the page is used without the word shift, matching the
  // byte case of nextLinearAddress.
  if (channel > 3 || !serving(channel)) return 0;
  Channel& c = channels_[channel];
  const std::uint32_t pageBase = std::uint32_t{page(channel)} << 16;
  const bool decrement = (c.mode & kModeDecrement) != 0;
  const pc::AddressSpace& memory = machine_.memory();
  std::size_t moved = 0;
  while (moved < out.size()) {
    const std::uint32_t linear = pageBase | c.currentAddress;
    // The bulk copy needs an incrementing address and no observer, because an observer has to see
    // each byte on its own.
    if (!decrement && !observer_) {
      // Runs up to the terminal count or the end of the 64K page are copied at once.
      const std::uint32_t toTerminal = std::uint32_t{c.currentCount} + 1;
      const std::uint32_t toPageEnd = 0x10000u - c.currentAddress;
      const std::size_t run = std::min<std::size_t>({out.size() - moved, toTerminal, toPageEnd});
      // A run that would pass the end of the address space falls through to the byte-at-a-time
      // reads below.
      if (linear + run <= pc::AddressSpace::kSize) {
        std::memcpy(out.data() + moved, memory.data(linear), run);
        moved += run;
        c.currentAddress = static_cast<std::uint16_t>(c.currentAddress + run);
        // When the run reaches the terminal, subtracting count + 1 wraps the count to 0xFFFF
        // before reachTerminalCount reloads the channel or masks it.
        c.currentCount = static_cast<std::uint16_t>(c.currentCount - run);
        if (run == toTerminal) reachTerminalCount(channel);
        // A self-masked channel ends the call early. An auto-initialised channel goes on filling
        // from its reloaded base address.
        if (c.masked) break;
        continue;
      }
    }
    out[moved] = memory.read8(linear);
    if (observer_) observer_(channel, out[moved]);
    ++moved;
    Unit unit;
    advance(channel, unit);
    // A terminal count ends the loop only if it masked the channel.
    if (unit.terminalCount && c.masked) break;
  }
  return moved;
}

// Word channels store the whole value and byte channels store only its low byte. The observer is
// not called on this path.
bool DmaController::writeToMemory(int channel, std::uint16_t value) {
  if (!serving(channel)) return false;
  Unit unit;
  const std::uint32_t linear = nextLinearAddress(channel);
  if (wordChannel(channel)) {
    machine_.memory().write16(linear, value);
  } else {
    machine_.memory().write8(linear, static_cast<std::uint8_t>(value));
  }
  advance(channel, unit);
  return true;
}

std::uint8_t DmaController::readPort(std::uint16_t port) {
  // The hook runs before any access, including reads and writes of the page registers.
  if (accessHook_) accessHook_();
  if (port >= kPageBase && port < kPageBase + kPageCount) return pages_[port - kPageBase];
  // Register = (port - 0xC0) / 2, so port 0xD4 is register 10 (single mask) of the second
  // controller. Its odd ports read 0xFF, and writes to them are dropped.
  if (port >= kSecondBase) return (port & 1) ? 0xFF : readRegister(1, (port - kSecondBase) >> 1);
  return readRegister(0, port - kFirstBase);
}

void DmaController::writePort(std::uint16_t port, std::uint8_t value) {
  if (accessHook_) accessHook_();
  if (port >= kPageBase && port < kPageBase + kPageCount) {
    pages_[port - kPageBase] = value;
  } else if (port >= kSecondBase) {
    if ((port & 1) == 0) writeRegister(1, (port - kSecondBase) >> 1, value);
  } else {
    writeRegister(0, port - kFirstBase, value);
  }
}

std::uint8_t DmaController::readRegister(int controller, int reg) {
  Controller& ctl = controllers_[controller];
  if (reg < 8) {
    // Channel = controller * 4 + reg / 2. An even register is the address and an odd one the
    // count, so register 5 of the second controller is channel 6's count.
    Channel& c = channels_[controller * 4 + reg / 2];
    const std::uint16_t value = (reg & 1) ? c.currentCount : c.currentAddress;
    const bool high = ctl.flipFlopHigh;
    // Every access toggles the flip-flop, so a low-then-high pair of reads returns the two halves
    // of the 16-bit value.
    ctl.flipFlopHigh = !ctl.flipFlopHigh;
    return static_cast<std::uint8_t>(high ? value >> 8 : value & 0xFF);
  }
  switch (reg) {
    case kStatusCommand: {
      const std::uint8_t status = ctl.status;
      // Reading the status clears it, so each terminal-count bit is reported once.
      ctl.status = 0;
      return status;
    }
    case kAllMasks: {
      // The upper nibble always reads as set; bits 0-3 are the channels' mask states.
      std::uint8_t masks = 0xF0;
      for (int i = 0; i < 4; ++i)
        if (channels_[controller * 4 + i].masked) masks |= static_cast<std::uint8_t>(1u << i);
      return masks;
    }
    default:
      return 0xFF;
  }
}

void DmaController::writeRegister(int controller, int reg, std::uint8_t value) {
  Controller& ctl = controllers_[controller];
  if (reg < 8) {
    Channel& c = channels_[controller * 4 + reg / 2];
    std::uint16_t& base = (reg & 1) ? c.baseCount : c.baseAddress;
    std::uint16_t& current = (reg & 1) ? c.currentCount : c.currentAddress;
    // The flip-flop chooses which half of the base register is replaced. The whole base is then
    // copied into the current register, so writing low byte 0x34 and then high byte 0x12 leaves
    // both registers at 0x1234.
    base = ctl.flipFlopHigh ? static_cast<std::uint16_t>((base & 0x00FF) | (value << 8))
                            : static_cast<std::uint16_t>((base & 0xFF00) | value);
    current = base;
    ctl.flipFlopHigh = !ctl.flipFlopHigh;
    return;
  }
  switch (reg) {
    case kStatusCommand:
      ctl.command = value;
      break;
    case kRequest:
      break;  // software requests only matter for memory-to-memory transfers, which no one uses
    case kSingleMask:
      // Bits 0-1 pick the channel; bit 2 set masks it and bit 2 clear unmasks it.
      channels_[controller * 4 + (value & 3)].masked = (value & 4) != 0;
      break;
    case kMode:
      // The whole byte is stored, including its channel-select bits.
      channels_[controller * 4 + (value & 3)].mode = value;
      break;
    case kClearFlipFlop:
      ctl.flipFlopHigh = false;
      break;
    case kMasterClear:
      // Resets command, status and flip-flop, and masks all four channels. Their addresses, counts
      // and modes are kept.
      ctl = Controller{};
      for (int i = 0; i < 4; ++i) channels_[controller * 4 + i].masked = true;
      break;
    case kClearMasks:
      for (int i = 0; i < 4; ++i) channels_[controller * 4 + i].masked = false;
      break;
    case kAllMasks:
      // Bit i of the value sets or clears the mask of channel i.
      for (int i = 0; i < 4; ++i) channels_[controller * 4 + i].masked = (value >> i) & 1;
      break;
    default:
      break;
  }
}

}  // namespace pc
