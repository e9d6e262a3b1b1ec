// The eight output devices numbered 1..8, the selected one, and its start and stop.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "brellix/output/block_fetch.h"
#include "brellix/output/output_device.h"
#include "brellix/output/raw_file_device.h"

namespace brellix {

class DeviceTable {
 public:
  static constexpr int kRawFileDeviceNumber = 8;

  // Builds the records in their numbered order; "Raw Sample File" is selected until the
  // program chooses another.
  explicit DeviceTable(OutputServices& services);
  ~DeviceTable();
  DeviceTable(const DeviceTable&) = delete;
  DeviceTable& operator=(const DeviceTable&) = delete;

  int count() const { return static_cast<int>(devices_.size()); }
  // Device `number` (1-based), or nullptr outside the list.
  OutputDevice* device(int number) const;
  OutputDevice* selected() const { return selected_; }
  bool running() const { return running_; }
  RawFileDevice& rawFile() const { return *rawFile_; }

  // A number outside the list changes nothing; a running device is stopped and the new one
  // started at `requestedRateHz`.
  void selectDevice(int number, std::uint16_t requestedRateHz);
  void startDevice(std::uint16_t requestedRateHz);
  void stopDevice();
  bool pollDevice();
  // Start-up: lets every device obtain its buffers before the memory pools gather DOS memory.
  void prepareDevices();
  // The selected device's rate adjustment.
  std::uint16_t adjustRate(std::uint16_t rateHz) const;

 private:
  void makeSelected(OutputDevice* device);

  OutputServices& services_;
  std::vector<std::unique_ptr<OutputDevice>> devices_;
  RawFileDevice* rawFile_ = nullptr;
  OutputDevice* selected_ = nullptr;
  bool running_ = false;
};

}  // namespace brellix
