// Running the host services from the machine's clock.
#include "host/session.h"

#include <algorithm>

namespace host {

pc::Ticks HostSession::service(pc::Ticks now) {
  pc::Ticks next = now + kLongestInterval;
  for (HostService* s : services_) {
    next = std::min(next, s->service(now));
    if (machine_.switchedOff()) break;
  }
  return std::max(next, now + 1);
}

}  // namespace host
