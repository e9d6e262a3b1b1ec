// DOS character devices (NUL, CON, and any a component installs): names that exist in every
// directory and take reads, writes and IOCTL requests instead of being files.
#pragma once

#include <cstdint>
#include <string>

namespace pc::dos {

struct DeviceTransfer {
  std::uint16_t count = 0;
  std::uint16_t error = 0;
};

class CharacterDevice {
 public:
  virtual ~CharacterDevice() = default;
  // The device name DOS matches against the last path component (without extension).
  virtual std::string name() const = 0;
  // Bits of the 4400h information word beside bit 7 (0x01 console input, 0x02 console output,
  // 0x04 NUL, 0x08 clock, 0x4000 IOCTL supported).
  virtual std::uint16_t informationBits() const { return 0; }
  virtual DeviceTransfer read(void* buffer, std::uint16_t count) = 0;
  virtual DeviceTransfer write(const void* buffer, std::uint16_t count) = 0;
  // Generic IOCTL (440Ch); a device without that support refuses it like a plain file (1).
  virtual std::uint16_t genericIoctl(std::uint8_t /*category*/, std::uint8_t /*function*/, void* /*parameters*/) { return 1; }
  // Whether writes count as the machine's output activity (console text does not).
  virtual bool isOutput() const { return true; }
};

class NullDevice final : public CharacterDevice {
 public:
  std::string name() const override { return "NUL"; }
  std::uint16_t informationBits() const override { return 0x04; }
  DeviceTransfer read(void*, std::uint16_t) override { return {}; }
  DeviceTransfer write(const void*, std::uint16_t count) override { return {count, 0}; }
};

}  // namespace pc::dos
