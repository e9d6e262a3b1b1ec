// Service points, interrupt dispatch and the vector table of the virtual PC.
#include "pc/machine.h"

namespace pc {

namespace {
constexpr std::uint16_t kHandlerSegment = 0xF100;
constexpr std::size_t kMaxHandlerOffset = 0xFFFF;
}

Machine::Machine(Settings settings) : settings_(std::move(settings)) {
  for (int n = 0; n < 256; ++n) setVector(static_cast<std::uint8_t>(n), kIretStub);
  // The stub's code is one iret, which programs that look for a driver behind a vector check.
  memory_.write8(kIretStub.linear(), kIretOpcode);
  handlers_.emplace_back();  // offset 0 is never handed out
}

Machine::~Machine() {
  // Devices may hold events and port claims: destroy them before the queue and the bus.
  while (!components_.empty()) components_.pop_back();
}

// A port access is one bus cycle: devices see the time pass (their events run), and interrupts
// requested meanwhile are taken after the instruction, which can also have changed what the
// controller requests (an end of interrupt, an unmask, a device acknowledged).
std::uint8_t Machine::in8(std::uint16_t port) {
  runUntil(now_ + kTicksPerMicrosecond, false);
  std::uint8_t value = ports_.read(port, now_);
  if (interruptFlag_) dispatchPending();
  return value;
}

void Machine::out8(std::uint16_t port, std::uint8_t value) {
  runUntil(now_ + kTicksPerMicrosecond, false);
  ports_.write(port, value, now_);
  if (interruptFlag_) dispatchPending();
}

std::uint16_t Machine::in16(std::uint16_t port) {
  std::uint8_t low = in8(port);
  std::uint8_t high = in8(static_cast<std::uint16_t>(port + 1));
  return static_cast<std::uint16_t>(low | (high << 8));
}

void Machine::out16(std::uint16_t port, std::uint16_t value) {
  out8(port, value & 0xFF);
  out8(static_cast<std::uint16_t>(port + 1), value >> 8);
}

void Machine::idle() {
  Ticks next = events_.nextTime();
  if (next == kNever || next <= now_) next = now_ + milliseconds(1);
  // A halted CPU wakes at the first interrupt it takes: the caller looks again at once (a key
  // typed while DOS waits is seen before the next timer tick).
  std::uint64_t taken = interruptsTaken_;
  runUntil(next, true, &taken);
  if (interruptFlag_) dispatchPending();
}

void Machine::advanceTo(Ticks when) {
  runUntil(when, true);
  if (interruptFlag_) dispatchPending();
}

void Machine::runUntil(Ticks when, bool takeInterrupts, const std::uint64_t* wakeAfter) {
  if (switchedOff_) throw PowerOff{exitCode_};
  for (;;) {
    Ticks due = events_.nextTime();
    if (nextHostService_ < due) due = nextHostService_;
    if (due > when) break;
    if (due > now_) now_ = due;
    runDue();
    if (now_ >= nextHostService_) serviceHost();
    if (takeInterrupts && interruptFlag_) dispatchPending();
    if (wakeAfter && interruptsTaken_ != *wakeAfter) return;
  }
  // A handler run above may have taken the clock past `when` already; time never goes back.
  if (when > now_) now_ = when;
}

void Machine::runDue() {
  Ticks fired = 0;
  while (events_.runNext(now_, fired)) {
  }
}

void Machine::serviceHost() {
  if (!hostLink_) {
    nextHostService_ = kNever;
    return;
  }
  Ticks next = hostLink_->service(now_);
  nextHostService_ = next > now_ ? next : now_ + milliseconds(1);
  if (switchedOff_) throw PowerOff{exitCode_};
}

void Machine::setHostLink(HostLink* link) {
  hostLink_ = link;
  nextHostService_ = link ? now_ : kNever;
}

void Machine::switchOff(int exitCode) {
  if (switchedOff_) return;
  switchedOff_ = true;
  exitCode_ = exitCode;
}

void Machine::sti() {
  interruptFlag_ = true;
  dispatchPending();
}

void Machine::dispatchPending() {
  while (interruptFlag_ && controller_ && controller_->hasRequest()) {
    std::uint8_t number = controller_->acknowledge();
    ++interruptsTaken_;
    if (interruptObserver_) interruptObserver_->hardwareInterrupt(now_, number);
    Registers regs;
    regs.flags = Registers::kInterrupt;
    ++nesting_;
    interruptFlag_ = false;
    callFar(vector(number), regs);
    interruptFlag_ = true;  // iret restores the flags pushed when IF was set
    --nesting_;
  }
}

FarPtr Machine::registerHandler(InterruptHandler handler) {
  std::uint16_t offset = 0;
  if (!freeHandlers_.empty()) {
    offset = freeHandlers_.front();
    freeHandlers_.pop_front();
  } else if (handlers_.size() <= kMaxHandlerOffset) {
    offset = static_cast<std::uint16_t>(handlers_.size());
    handlers_.emplace_back();
  } else {
    return kIretStub;  // every address is in use
  }
  handlers_[offset].handler = std::move(handler);
  handlers_[offset].alive = true;
  return FarPtr{kHandlerSegment, offset};
}

void Machine::releaseHandler(FarPtr address) {
  if (!isNativeHandler(address)) return;
  HandlerSlot& slot = handlers_[address.offset];
  slot.alive = false;
  if (slot.running > 0) ++releasedRunning_;  // freed when it returns
  else freeSlot(address.offset);
}

void Machine::freeSlot(std::uint16_t offset) {
  handlers_[offset].handler = nullptr;
  freeHandlers_.push_back(offset);
}

bool Machine::isNativeHandler(FarPtr address) const {
  return address.segment == kHandlerSegment && address.offset < handlers_.size() && handlers_[address.offset].alive;
}

void Machine::setVector(std::uint8_t number, FarPtr address) {
  memory_.write16(number * 4u, address.offset);
  memory_.write16(number * 4u + 2, address.segment);
}

FarPtr Machine::vector(std::uint8_t number) const {
  return FarPtr{memory_.read16(number * 4u + 2), memory_.read16(number * 4u)};
}

void Machine::callFar(FarPtr address, Registers& regs) {
  if (!isNativeHandler(address)) return;  // an iret stub or an address with no code behind it
  // Counts the handler as running until it returns, also when the machine is switched off
  // under it, so that its slot is not given away while it runs.
  struct Running {
    Machine& machine;
    std::uint16_t offset;
    explicit Running(Machine& m, std::uint16_t o) : machine(m), offset(o) { ++machine.handlers_[offset].running; }
    ~Running() {
      HandlerSlot& slot = machine.handlers_[offset];
      if (--slot.running == 0 && !slot.alive) {
        --machine.releasedRunning_;
        machine.freeSlot(offset);
      }
    }
  } running(*this, address.offset);
  handlers_[address.offset].handler(regs);
}

void Machine::interrupt(std::uint8_t number, Registers& regs) {
  if (interruptObserver_) interruptObserver_->softwareInterrupt(now_, number, regs);
  bool wasEnabled = interruptFlag_;
  interruptFlag_ = false;
  ++nesting_;
  callFar(vector(number), regs);
  --nesting_;
  interruptFlag_ = wasEnabled;
  if (interruptFlag_) dispatchPending();
}

}  // namespace pc
