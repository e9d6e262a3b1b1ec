// The device list and device start and stop.
#include "brellix/output/device_table.h"

#include "brellix/output/device_factories.h"
#include "pc/machine.h"

namespace brellix {

namespace {
using DeviceFactory = std::unique_ptr<OutputDevice> (*)(OutputServices&);

// Devices 1..7 in their numbered order; device 8 is the raw file writer.
constexpr DeviceFactory kDeviceFactories[] = {
    makePcSpeakerDevice,    makeAdlibDevice,           makeCovoxMonoDevice,         makeCovoxStereoDevice,
    makeSoundBlasterDevice, makeSoundBlasterProDevice, makeCovoxSoundBlasterDevice,
};
}  // namespace

DeviceTable::DeviceTable(OutputServices& services) : services_(services) {
  // Devices 1 to 7 come from the factory list in order, then the raw file writer becomes device 8
  // and is selected at first.
  for (DeviceFactory make : kDeviceFactories) devices_.push_back(make(services));
  auto raw = makeRawFileDevice(services);
  rawFile_ = raw.get();
  devices_.push_back(std::move(raw));
  makeSelected(rawFile_);
}

DeviceTable::~DeviceTable() {
  // Detaches the timer handler and the fetch device so neither is left pointing at a destroyed
  // device.
  services_.timer.setHandler(nullptr);
  services_.fetch.setDevice(nullptr);
}

OutputDevice* DeviceTable::device(int number) const {
  // Device numbers are 1-based; any out-of-range number gives nullptr.
  if (number < 1 || number > count()) return nullptr;
  return devices_[static_cast<std::size_t>(number - 1)].get();
}

void DeviceTable::makeSelected(OutputDevice* device) {
  selected_ = device;
  services_.fetch.setDevice(device);
  // Only devices that have a timer handler are installed on the timer.
  services_.timer.setHandler(device && device->hasTimerHandler() ? device : nullptr);
}

void DeviceTable::selectDevice(int number, std::uint16_t requestedRateHz) {
  OutputDevice* found = device(number);
  // Unknown numbers are ignored. A running device is stopped, switched and restarted at the
  // requested rate.
  if (!found) return;
  if (running_) {
    stopDevice();
    makeSelected(found);
    startDevice(requestedRateHz);
  } else {
    makeSelected(found);
  }
}

void DeviceTable::startDevice(std::uint16_t requestedRateHz) {
  if (!selected_) return;
  // The timer is unhooked only when no device is running.
  if (!running_) services_.timer.unhookTimer();
  // The block state and the transfer buffer are reset before starting, so the first interrupt
  // begins from underrun.
  services_.fetch.reset();
  selected_->resetTransferBuffer();
  // Interrupts stay held until the function returns, covering both the running flag and the device
  // start.
  pc::InterruptGuard guard(services_.machine);
  running_ = true;
  selected_->start(requestedRateHz);
}

void DeviceTable::stopDevice() {
  if (!selected_ || !running_) return;
  {
    // The device stops and the timer is unhooked with interrupts held, so no interrupt reaches a
    // half-stopped device.
    pc::InterruptGuard guard(services_.machine);
    selected_->stop();
    services_.timer.unhookTimer();
  }
  running_ = false;
}

void DeviceTable::prepareDevices() {
  for (auto& device : devices_) device->prepare();
}

bool DeviceTable::pollDevice() { return selected_ ? selected_->poll() : true; }

std::uint16_t DeviceTable::adjustRate(std::uint16_t rateHz) const {
  // With no device selected, the timer services' own rate rounding is used.
  return selected_ ? selected_->adjustRate(rateHz) : TimerServices::rateRounding(rateHz);
}

}  // namespace brellix
