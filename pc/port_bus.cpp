// Port bus dispatch and the test recorder.
#include "pc/port_bus.h"

#include <algorithm>
#include <new>

namespace pc {

std::vector<PortAccess> PortRecorder::on(std::uint16_t first, std::uint16_t count) const {
  std::vector<PortAccess> result;
  // The sum first + count is computed as int, so it does not wrap: first 0xFFF0 with count 0x20
  // gives 0x10010, and every port from 0xFFF0 up matches.
  for (const auto& a : accesses_)
    if (a.port >= first && a.port < first + count) result.push_back(a);
  return result;
}

std::vector<std::uint8_t> PortRecorder::writtenTo(std::uint16_t port) const {
  std::vector<std::uint8_t> result;
  for (const auto& a : accesses_)
    if (a.write && a.port == port) result.push_back(a.value);
  return result;
}

// calloc returns the 65536-entry table zeroed, so every port starts with no owner; a failed
// allocation is turned into bad_alloc.
PortBus::PortBus() : owners_(static_cast<PortDevice**>(std::calloc(0x10000, sizeof(PortDevice*)))) {
  if (!owners_) throw std::bad_alloc();
}

void PortBus::addObserver(PortObserver* observer) {
  // Null and already-added observers are skipped, so each observer hears each access once.
  if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) observers_.push_back(observer);
}

void PortBus::removeObserver(PortObserver* observer) { std::erase(observers_, observer); }

void PortBus::attachRecorder(PortRecorder* recorder) {
  // The previous recorder is removed before the new one is added; attaching null leaves only the
  // other observers.
  removeObserver(recorder_);
  recorder_ = recorder;
  addObserver(recorder);
}

PortClaim& PortClaim::operator=(PortClaim&& other) noexcept {
  if (this != &other) {
    // This claim gives its own ports back before taking over the other's. Clearing other.bus_
    // keeps the moved-from claim's destructor from unclaiming the ports.
    release();
    bus_ = other.bus_;
    first_ = other.first_;
    count_ = other.count_;
    device_ = other.device_;
    other.bus_ = nullptr;
  }
  return *this;
}

void PortClaim::release() {
  if (bus_) bus_->unclaim(first_, count_, device_);
  bus_ = nullptr;
}

PortClaim PortBus::claim(std::uint16_t first, std::uint16_t count, PortDevice& device) {
  // The end is computed in 32 bits and capped at 0x10000, so a range running past 0xFFFF stops
  // there instead of wrapping to port 0.
  const std::uint32_t end = std::min<std::uint32_t>(std::uint32_t{first} + count, 0x10000);
  for (std::uint32_t p = first; p < end; ++p) {
    // The whole range is checked before any entry is written, so a refused claim leaves the table
    // unchanged; ports the same device already owns do not block it.
    if (owners_[p] && owners_[p] != &device) {
      refused_.push_back(RefusedClaim{first, count});
      return PortClaim();
    }
  }
  for (std::uint32_t p = first; p < end; ++p) owners_[p] = &device;
  return PortClaim(this, first, count, &device);
}

void PortBus::unclaim(std::uint16_t first, std::uint16_t count, const PortDevice* device) {
  const std::uint32_t end = std::min<std::uint32_t>(std::uint32_t{first} + count, 0x10000);
  for (std::uint32_t p = first; p < end; ++p)
    if (owners_[p] == device) owners_[p] = nullptr;
}

std::uint8_t PortBus::read(std::uint16_t port, Ticks now) {
  PortDevice* owner = owners_[port];
  // Observers see the value after the device produced it; a port with no owner gives 0xFF.
  std::uint8_t value = owner ? owner->readPort(port) : 0xFF;
  if (!observers_.empty()) tell(PortAccess{now, port, value, false});
  return value;
}

void PortBus::write(std::uint16_t port, std::uint8_t value, Ticks now) {
  // Observers hear a write before the device handles it, so the write is recorded ahead of any
  // accesses the device makes while handling it.
  if (!observers_.empty()) tell(PortAccess{now, port, value, true});
  if (PortDevice* owner = owners_[port]) owner->writePort(port, value);
}

}  // namespace pc
