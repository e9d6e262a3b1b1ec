// The two 8237 DMA controllers of an AT with their page registers: channels 0-3 move bytes,
// channels 5-7 move words (channel 4 cascades the first controller). Devices pull: a sound card
// asks its channel for the next unit and learns from the answer when the terminal count passed.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "pc/machine.h"
#include "pc/port_bus.h"

namespace pc {

class DmaController final : public Component, public PortDevice {
 public:
  // First controller (byte channels 0-3), one port per register:
  //   0x00 + 2c address, 0x01 + 2c count of channel c (low byte then high byte, by flip-flop)
  //   0x08 read status (bits 0-3 terminal count reached, cleared by the read) / write command
  //   0x09 request, 0x0A single mask (bits 0-1 channel, bit 2 set), 0x0B mode,
  //   0x0C clear flip-flop, 0x0D master clear, 0x0E clear all masks, 0x0F write all masks.
  // Second controller (word channels 4-7): the same registers at 0xC0 + 2 x register.
  static constexpr std::uint16_t kFirstBase = 0x00;
  static constexpr std::uint16_t kSecondBase = 0xC0;
  static constexpr std::uint16_t kPageBase = 0x81;  // 0x80 stays free: it is the POST code port
  static constexpr std::uint16_t kPageCount = 15;

  // Mode register bits.
  static constexpr std::uint8_t kModeTransferMask = 0x0C;  // 00 verify, 04 write memory, 08 read memory
  static constexpr std::uint8_t kModeAutoInit = 0x10;
  static constexpr std::uint8_t kModeDecrement = 0x20;
  // Command register bit that switches the whole controller off.
  static constexpr std::uint8_t kCommandDisable = 0x04;

  struct Unit {
    std::uint16_t value = 0;     // a byte on channels 0-3, a word on 5-7
    bool terminalCount = false;  // this unit was the last of the programmed count
  };

  explicit DmaController(Machine& machine);
  DmaController(const DmaController&) = delete;
  DmaController& operator=(const DmaController&) = delete;

  // Runs before every access to the controller's ports, so that a device pulling from a channel
  // can catch up to the present before the program reads a count or reprograms a channel.
  void setAccessHook(std::function<void()> hook) { accessHook_ = std::move(hook); }
  // Sees every unit moved, in order (tests and tools: DMA moves no data through the port bus).
  using TransferObserver = std::function<void(int channel, std::uint16_t value)>;
  void setTransferObserver(TransferObserver observer) { observer_ = std::move(observer); }

  // Moves the next unit from memory to the device; empty while the channel is masked or the
  // controller is disabled. At the terminal count an auto-initialising channel reloads its base
  // address and count, any other channel masks itself.
  std::optional<Unit> readFromMemory(int channel);
  // The same for a run of bytes on a byte channel (0-3), as a device that streams takes them:
  // stops early where the channel masks itself at its terminal count. Returns the bytes moved.
  std::size_t readBytes(int channel, std::span<std::uint8_t> out);
  // Moves a unit from the device to memory (recording); false while the channel cannot serve.
  bool writeToMemory(int channel, std::uint16_t value);

  bool masked(int channel) const;
  std::uint16_t currentAddress(int channel) const { return channels_[channel & 7].currentAddress; }
  std::uint16_t currentCount(int channel) const { return channels_[channel & 7].currentCount; }
  std::uint8_t mode(int channel) const { return channels_[channel & 7].mode; }
  // The physical address of the channel's next unit.
  std::uint32_t nextLinearAddress(int channel) const;

  std::uint8_t readPort(std::uint16_t port) override;
  void writePort(std::uint16_t port, std::uint8_t value) override;

 private:
  struct Channel {
    std::uint16_t baseAddress = 0;
    std::uint16_t baseCount = 0;
    std::uint16_t currentAddress = 0;
    std::uint16_t currentCount = 0;
    std::uint8_t mode = 0;
    bool masked = true;
  };
  struct Controller {
    std::uint8_t command = 0;
    std::uint8_t status = 0;
    bool flipFlopHigh = false;
  };

  static bool wordChannel(int channel) { return channel >= 4; }
  std::uint8_t page(int channel) const;
  Controller& controllerOf(int channel) { return controllers_[channel >= 4 ? 1 : 0]; }
  const Controller& controllerOf(int channel) const { return controllers_[channel >= 4 ? 1 : 0]; }
  bool serving(int channel) const;
  void advance(int channel, Unit& unit);
  // The transfer count ran out: status bit, then reload (auto-initialise) or mask.
  void reachTerminalCount(int channel);
  std::uint8_t readRegister(int controller, int reg);
  void writeRegister(int controller, int reg, std::uint8_t value);

  Machine& machine_;
  std::array<Channel, 8> channels_{};
  std::array<Controller, 2> controllers_{};
  std::array<std::uint8_t, kPageCount> pages_{};
  std::function<void()> accessHook_;
  TransferObserver observer_;
  PortClaim firstClaim_;
  PortClaim secondClaim_;
  PortClaim pageClaim_;
};

}  // namespace pc
