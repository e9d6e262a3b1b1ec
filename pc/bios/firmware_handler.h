// A native interrupt handler owned by a firmware component: registered and put into its vector
// on construction, released with the component.
#pragma once

#include <cstdint>
#include <utility>

#include "pc/machine.h"

namespace pc {

class FirmwareHandler {
 public:
  FirmwareHandler(Machine& machine, std::uint8_t vector, InterruptHandler handler)
      : machine_(machine), address_(machine.registerHandler(std::move(handler))) {
    machine.setVector(vector, address_);
  }
  ~FirmwareHandler() { machine_.releaseHandler(address_); }
  FirmwareHandler(const FirmwareHandler&) = delete;
  FirmwareHandler& operator=(const FirmwareHandler&) = delete;

  FarPtr address() const { return address_; }

 private:
  Machine& machine_;
  FarPtr address_;
};

}  // namespace pc
