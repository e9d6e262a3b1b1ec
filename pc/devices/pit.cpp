// 8253 counters as functions of virtual time: a running count is its start time and its
// value there, so reads and the OUT line are computed, and only channel 0 schedules events.
#include "pc/devices/pit.h"

namespace pc {

namespace {
constexpr int kChannel0Irq = 0;
// Control word (port 0x43): bits 7-6 channel (3 = read-back, 8254 only), bits 5-4 access
// (0 = latch the count, 1 = low byte, 2 = high byte, 3 = low then high), bits 3-1 mode, bit 0 BCD.
constexpr std::uint8_t kReadBack = 3;
constexpr std::uint8_t kLatch = 0;
constexpr std::uint8_t kLowByte = 1;
constexpr std::uint8_t kHighByte = 2;

struct Span {
  Ticks start;
  std::uint32_t length;
};

// The counting span in force at `at`: a count written during a periodic mode takes over at
// the end of the period it was written in.
template <class C>
Span spanAt(const C& c, Ticks at) {
  if (c.nextReload && at >= c.switchAt) return Span{c.switchAt, c.nextReload};
  return Span{c.start, c.reload};
}

std::int64_t countsBetween(Ticks from, Ticks to) { return (to - from) / kTicksPerPitCount; }
}  // namespace

Pit::Pit(Machine& machine, Pic& pic) : machine_(machine), pic_(pic), channel0Event_(machine.events(), [this] { channel0Edge(); }) {
  channels_[0].mode = 3;
  loadCount(0, 65536);
  channels_[1].mode = 2;
  loadCount(1, 18);
  channels_[2].mode = 3;
  channels_[2].gate = false;
  loadCount(2, 1331);
  scheduleChannel0();
  claim_ = machine.ports().claim(kChannel0Port, 4, *this);
}

void Pit::settle(int channel, Ticks now) {
  Channel& c = channels_[channel];
  if (c.nextReload && now >= c.switchAt) {
    c.start = c.switchAt;
    c.reload = c.nextReload;
    c.nextReload = 0;
    c.switchAt = kNever;
  }
}

bool Pit::output(int channel, Ticks at) const {
  const Channel& c = channels_[check(channel)];
  if (c.start == kNever || at < c.start) return c.idleOutput;
  Span s = spanAt(c, at);
  std::int64_t e = countsBetween(s.start, at);
  switch (c.mode) {
    case 0:
    case 1: return e >= c.startValue;
    case 4:
    case 5: return e != c.startValue;
    case 2: return e % s.length != s.length - 1;
    default: return e % s.length < (s.length + 1) / 2;
  }
}

Ticks Pit::nextOutputChange(int channel, Ticks after) const {
  const Channel& c = channels_[check(channel)];
  if (c.start == kNever) return kNever;
  if (after < c.start) after = c.start;
  Span s = spanAt(c, after);
  std::int64_t e = countsBetween(s.start, after);
  std::int64_t n = s.length;
  std::int64_t sv = c.startValue;
  std::int64_t count;  // counts after s.start at which OUT changes
  switch (c.mode) {
    case 0:
    case 1:
      if (e >= sv) return kNever;
      count = sv;
      break;
    case 4:
    case 5:
      if (e > sv) return kNever;
      count = e < sv ? sv : sv + 1;
      break;
    case 2:
      count = e % n < n - 1 ? e / n * n + n - 1 : (e / n + 1) * n;
      break;
    default: {
      std::int64_t half = (n + 1) / 2;
      count = e % n < half ? e / n * n + half : (e / n + 1) * n;
      break;
    }
  }
  return s.start + count * kTicksPerPitCount;
}

std::uint16_t Pit::counter(int channel, Ticks at) const {
  const Channel& c = channels_[check(channel)];
  if (c.start == kNever || at < c.start) return c.held;
  Span s = spanAt(c, at);
  std::int64_t e = countsBetween(s.start, at);
  std::int64_t n = s.length;
  switch (c.mode) {
    case 0:
    case 1:
    case 4:
    case 5: return static_cast<std::uint16_t>(c.startValue - e);
    case 2: return static_cast<std::uint16_t>(n - e % n);
    default: {
      // Mode 3 counts down by two, once for each half of the period.
      std::int64_t half = (n + 1) / 2;
      std::int64_t p = e % n;
      return static_cast<std::uint16_t>((n - 2 * (p < half ? p : p - half)) & ~std::int64_t{1});
    }
  }
}

void Pit::setGate(int channel, bool high) {
  channel = check(channel);
  Channel& c = channels_[channel];
  if (c.gate == high) return;
  Ticks now = machine_.now();
  notifyChanging(channel);
  settle(channel, now);
  c.gate = high;
  if (high) {
    if (c.armed) startCounting(channel, now);
  } else {
    stopCounting(channel, now);
  }
  if (channel == 0) scheduleChannel0();
  notifyChanged(channel);
}

void Pit::startCounting(int channel, Ticks now) {
  Channel& c = channels_[channel];
  if (c.nextReload) {
    c.reload = c.nextReload;
    c.nextReload = 0;
    c.switchAt = kNever;
  }
  switch (c.mode) {
    case 0:
    case 4:
      // A one-shot count paused by the gate goes on where it stopped.
      if (c.start == kNever) c.start = now;
      break;
    case 1:
    case 5:
      // The gate's rising edge (re)triggers the whole count.
      c.start = now;
      c.startValue = c.reload;
      break;
    default:
      c.start = now;
      break;
  }
}

void Pit::stopCounting(int channel, Ticks now) {
  Channel& c = channels_[channel];
  if (c.start == kNever || gateTriggered(c)) return;
  c.held = counter(channel, now);
  if (periodic(c)) {
    c.idleOutput = true;
  } else {
    std::int64_t e = countsBetween(c.start, now);
    if (e < c.startValue) {
      c.startValue -= static_cast<std::uint32_t>(e);
      c.idleOutput = c.mode != 0;
    } else {
      c.idleOutput = true;  // the count ran out: nothing more happens until it is rewritten
      c.armed = false;
    }
  }
  c.start = kNever;
}

void Pit::loadCount(int channel, std::uint32_t count) {
  Channel& c = channels_[channel];
  Ticks now = machine_.now();
  if (count == 0) count = 65536;
  if (periodic(c) && c.armed && c.start != kNever) {
    // A running square wave or rate generator finishes its period with the old count.
    Span s = spanAt(c, now);
    settle(channel, now);
    std::int64_t n = s.length;
    std::int64_t e = countsBetween(s.start, now);
    c.nextReload = count;
    c.switchAt = s.start + (e / n + 1) * n * kTicksPerPitCount;
    return;
  }
  c.reload = count;
  c.nextReload = 0;
  c.switchAt = kNever;
  c.startValue = count;
  c.held = static_cast<std::uint16_t>(count);
  c.armed = true;
  c.start = kNever;
  c.idleOutput = c.mode != 0;
  if (gateTriggered(c)) return;  // waits for the gate
  if (c.gate) startCounting(channel, now);
}

void Pit::writeControl(std::uint8_t value) {
  int channel = value >> 6;
  if (channel == kReadBack) return;  // 8254 read-back: not on the 8253 the programs expect
  Channel& c = channels_[channel];
  Ticks now = machine_.now();
  std::uint8_t access = (value >> 4) & 3;
  if (access == kLatch) {
    if (!c.latched) {
      c.latch = counter(channel, now);
      c.latched = true;
      c.readHigh = false;
    }
    return;
  }
  notifyChanging(channel);
  settle(channel, now);
  c.held = counter(channel, now);
  std::uint8_t mode = (value >> 1) & 7;
  c.mode = mode >= 6 ? static_cast<std::uint8_t>(mode - 4) : mode;
  c.access = access;
  c.writeHigh = c.readHigh = c.latched = false;
  c.start = kNever;
  c.armed = false;
  c.nextReload = 0;
  c.switchAt = kNever;
  c.idleOutput = c.mode != 0;
  if (channel == 0) scheduleChannel0();
  notifyChanged(channel);
}

void Pit::writeCount(int channel, std::uint8_t value) {
  Channel& c = channels_[channel];
  std::uint32_t count;
  if (c.access == kLowByte) {
    count = value;
  } else if (c.access == kHighByte) {
    count = std::uint32_t{value} << 8;
  } else if (!c.writeHigh) {
    c.lowByte = value;
    c.writeHigh = true;
    return;
  } else {
    c.writeHigh = false;
    count = c.lowByte | (std::uint32_t{value} << 8);
  }
  notifyChanging(channel);
  loadCount(channel, count);
  if (channel == 0) scheduleChannel0();
  notifyChanged(channel);
}

std::uint8_t Pit::readPort(std::uint16_t port) {
  int channel = port - kChannel0Port;
  if (channel > 2) return 0xFF;  // the control register cannot be read
  Channel& c = channels_[channel];
  std::uint16_t value = c.latched ? c.latch : counter(channel, machine_.now());
  bool high;
  if (c.access == kLowByte) high = false;
  else if (c.access == kHighByte) high = true;
  else {
    high = c.readHigh;
    c.readHigh = !c.readHigh;
  }
  if (c.access != 3 || high) c.latched = false;
  return static_cast<std::uint8_t>(high ? value >> 8 : value & 0xFF);
}

void Pit::writePort(std::uint16_t port, std::uint8_t value) {
  if (port == kControlPort) writeControl(value);
  else writeCount(port - kChannel0Port, value);
}

void Pit::scheduleChannel0() {
  const Channel& c = channels_[0];
  Ticks now = machine_.now();
  if (c.start == kNever) {
    channel0Event_.cancel();
    return;
  }
  // The IRQ follows OUT's rising edges: each period end in modes 2 and 3, the terminal count
  // in mode 0 and 1, the end of the strobe in modes 4 and 5.
  // (A rate generator with count 1 never rises: it then interrupts at every count.)
  Ticks edge = nextOutputChange(0, now);
  if (edge != kNever && !output(0, edge)) edge = nextOutputChange(0, edge);
  if (edge == kNever) channel0Event_.cancel();
  else channel0Event_.scheduleAt(edge);
}

void Pit::channel0Edge() {
  pic_.pulse(kChannel0Irq);
  Channel& c = channels_[0];
  if (!periodic(c)) return;
  Ticks edge = channel0Event_.when();
  settle(0, edge);
  channel0Event_.scheduleAt(edge + Ticks{c.reload} * kTicksPerPitCount);
}

void Pit::notifyChanging(int channel) {
  if (channel == 2 && listener_) listener_->channel2Changing(machine_.now());
}

void Pit::notifyChanged(int channel) {
  if (channel == 2 && listener_) listener_->channel2Changed(machine_.now());
}

}  // namespace pc
