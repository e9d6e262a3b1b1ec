// The I/O port bus: devices claim port ranges; unclaimed ports read 0xFF and ignore writes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "pc/virtual_time.h"

namespace pc {

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual std::uint8_t readPort(std::uint16_t port) = 0;
  virtual void writePort(std::uint16_t port, std::uint8_t value) = 0;
};

struct PortAccess {
  Ticks time = 0;
  std::uint16_t port = 0;
  std::uint8_t value = 0;
  bool write = false;
  friend bool operator==(const PortAccess&, const PortAccess&) = default;
};

// Sees every port access as it happens (the test recorder, the trace file).
class PortObserver {
 public:
  virtual ~PortObserver() = default;
  virtual void portAccess(const PortAccess& access) = 0;
};

// Records every port access in order, for tests.
class PortRecorder final : public PortObserver {
 public:
  const std::vector<PortAccess>& accesses() const { return accesses_; }
  void clear() { accesses_.clear(); }
  // The accesses to ports in [first, first + count), in order.
  std::vector<PortAccess> on(std::uint16_t first, std::uint16_t count = 1) const;
  std::vector<std::uint8_t> writtenTo(std::uint16_t port) const;
  void add(const PortAccess& access) { accesses_.push_back(access); }
  void portAccess(const PortAccess& access) override { add(access); }

 private:
  std::vector<PortAccess> accesses_;
};

class PortBus;

// Unregisters its range when destroyed, so a device never outlives its claim. An empty claim
// (the bus refused it) holds no ports.
class PortClaim {
 public:
  PortClaim() = default;
  PortClaim(PortBus* bus, std::uint16_t first, std::uint16_t count, PortDevice* device)
      : bus_(bus), first_(first), count_(count), device_(device) {}
  PortClaim(PortClaim&& other) noexcept { *this = std::move(other); }
  PortClaim& operator=(PortClaim&& other) noexcept;
  ~PortClaim() { release(); }
  void release();
  bool claimed() const { return bus_ != nullptr; }

 private:
  PortBus* bus_ = nullptr;
  std::uint16_t first_ = 0;
  std::uint16_t count_ = 0;
  PortDevice* device_ = nullptr;
};

// A claim the bus refused: some of its ports were another device's.
struct RefusedClaim {
  std::uint16_t first = 0;
  std::uint16_t count = 0;
};

class PortBus {
 public:
  PortBus();
  // Claims [first, first + count) for `device`. A range that overlaps ports of another device
  // is refused whole: the claim comes back empty and is listed in refusedClaims().
  [[nodiscard]] PortClaim claim(std::uint16_t first, std::uint16_t count, PortDevice& device);
  // Gives back those ports of the range that `device` owns.
  void unclaim(std::uint16_t first, std::uint16_t count, const PortDevice* device);
  const std::vector<RefusedClaim>& refusedClaims() const { return refused_; }

  std::uint8_t read(std::uint16_t port, Ticks now);
  void write(std::uint16_t port, std::uint8_t value, Ticks now);

  // Observers see the accesses in the order they were added.
  void addObserver(PortObserver* observer);
  void removeObserver(PortObserver* observer);
  // One recorder at a time (null: none) beside the other observers.
  void attachRecorder(PortRecorder* recorder);

 private:
  void tell(const PortAccess& access) {
    for (PortObserver* observer : observers_) observer->portAccess(access);
  }

  // The owner of every port. Zeroed memory from the host (null pointers are all zero bits
  // here): pages of ports nobody claims are never touched, so the table of 64K ports costs
  // the few kilobytes where devices sit rather than half a megabyte.
  struct FreeMemory {
    void operator()(PortDevice** table) const { std::free(table); }
  };
  std::unique_ptr<PortDevice*[], FreeMemory> owners_;
  std::vector<PortObserver*> observers_;
  PortRecorder* recorder_ = nullptr;
  std::vector<RefusedClaim> refused_;
};

}  // namespace pc
