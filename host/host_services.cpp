// Pacing, timeout and signals.
#include "host/host_services.h"

#include <unistd.h>

#include <csignal>
#include <thread>

#include "host/terminal.h"

namespace host {

pc::Ticks HostClockPacer::service(pc::Ticks now) {
  Clock::time_point hostNow = Clock::now();
  if (!started_) {
    started_ = true;
    origin_ = hostNow;
    originTicks_ = now;
    return pc::kNever;
  }
  auto virtualElapsed = std::chrono::nanoseconds((now - originTicks_) * 1000 / pc::kTicksPerMicrosecond);
  auto hostElapsed = hostNow - origin_;
  if (virtualElapsed > hostElapsed) {
    std::this_thread::sleep_for(virtualElapsed - hostElapsed);
  } else if (hostElapsed - virtualElapsed > kMaxLag) {
    // The machine fell behind (a slow host or a stop in the debugger): go on from here.
    origin_ = hostNow;
    originTicks_ = now;
  }
  return pc::kNever;
}

pc::Ticks Timeout::service(pc::Ticks now) {
  if (now >= limit_) {
    machine_.switchOff(kExitCode);
    return pc::kNever;
  }
  return limit_;
}

namespace {

// The signal that arrived last and has not been handled at a service point (0: none).
volatile std::sig_atomic_t pendingSignal = 0;
constexpr int kWatched[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous[3];

void onSignal(int number) {
  if (pendingSignal != 0) {
    // The machine has not come to a service point since the last one: end now.
    Terminal::emergencyRestore();
    ::_exit(128 + number);
  }
  pendingSignal = number;
}

}  // namespace

SignalWatch::SignalWatch(pc::Machine& machine) : machine_(machine) {
  pendingSignal = 0;
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 3; ++i) sigaction(kWatched[i], &action, &previous[i]);
}

SignalWatch::~SignalWatch() {
  for (int i = 0; i < 3; ++i) sigaction(kWatched[i], &previous[i], nullptr);
}

pc::Ticks SignalWatch::service(pc::Ticks) {
  if (int number = pendingSignal) machine_.switchOff(128 + number);
  return pc::kNever;
}

}  // namespace host
