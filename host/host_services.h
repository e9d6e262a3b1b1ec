// Small host services: pacing against the host clock, the timeout, and switching the machine
// off on SIGINT, SIGTERM and SIGHUP.
#pragma once

#include <chrono>

#include "host/session.h"

namespace host {

// Keeps virtual time from running ahead of the host clock (the `realtime` clock when no sound
// device paces the machine).
class HostClockPacer final : public HostService {
 public:
  // Further behind than this and the machine does not try to catch up in a burst.
  static constexpr std::chrono::milliseconds kMaxLag{200};
  pc::Ticks service(pc::Ticks now) override;

 private:
  using Clock = std::chrono::steady_clock;
  bool started_ = false;
  Clock::time_point origin_;
  pc::Ticks originTicks_ = 0;
};

// Switches the machine off `limit` of virtual time after start (PCSIM_TIMEOUT).
class Timeout final : public HostService {
 public:
  static constexpr int kExitCode = 124;
  Timeout(pc::Machine& machine, pc::Ticks limit) : machine_(machine), limit_(limit) {}
  pc::Ticks service(pc::Ticks now) override;

 private:
  pc::Machine& machine_;
  pc::Ticks limit_;
};

// Catches SIGINT, SIGTERM and SIGHUP while it lives and switches the machine off with 130, 143
// or 129 at the next service point. A second signal before that point (a machine stuck outside
// its clock) restores the terminal and ends the process at once.
class SignalWatch final : public HostService {
 public:
  explicit SignalWatch(pc::Machine& machine);
  ~SignalWatch() override;
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;
  pc::Ticks service(pc::Ticks now) override;

 private:
  pc::Machine& machine_;
};

}  // namespace host
