// The host side of one machine: a pc::HostLink that the machine services from its clock and
// that runs the host's services (keys, the key script, pacing, the screen, switch-off).
#pragma once

#include <vector>

#include "pc/machine.h"

namespace host {

class HostService {
 public:
  virtual ~HostService() = default;
  // Runs at the virtual time `now`; returns the virtual time it wants to run again
  // (pc::kNever when only other services' calls matter to it).
  virtual pc::Ticks service(pc::Ticks now) = 0;
};

class HostSession final : public pc::HostLink {
 public:
  // The host is looked at least this often (virtual time), so keys and signals are never late.
  static constexpr pc::Ticks kLongestInterval = pc::milliseconds(10);

  explicit HostSession(pc::Machine& machine) : machine_(machine) {}
  ~HostSession() override { machine_.setHostLink(nullptr); }
  HostSession(const HostSession&) = delete;
  HostSession& operator=(const HostSession&) = delete;

  // Services run in the order added; they must outlive the session's attachment.
  void add(HostService& service) { services_.push_back(&service); }
  void attach() { machine_.setHostLink(this); }
  pc::Ticks service(pc::Ticks now) override;

 private:
  pc::Machine& machine_;
  std::vector<HostService*> services_;
};

}  // namespace host
