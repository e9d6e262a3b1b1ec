// The virtual PC: clock, event queue, port bus, memory, interrupt vectors and the CPU's
// interrupt flag. Devices and firmware attach to it; programs reach it through service points.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pc/address_space.h"
#include "pc/event_queue.h"
#include "pc/port_bus.h"
#include "pc/registers.h"
#include "pc/settings.h"
#include "pc/virtual_time.h"

namespace pc {

// The source of hardware interrupt vectors (the PIC pair).
class InterruptController {
 public:
  virtual ~InterruptController() = default;
  virtual bool hasRequest() const = 0;
  virtual std::uint8_t acknowledge() = 0;  // returns the vector number and marks it in service
};

// Anything the machine owns for its whole life: devices and firmware.
class Component {
 public:
  virtual ~Component() = default;
};

// The host side of the machine, serviced from inside the clock: pacing against real time,
// host key and mouse input, audio hand-over. Returns the virtual time of the next call.
class HostLink {
 public:
  virtual ~HostLink() = default;
  virtual Ticks service(Ticks now) = 0;
};

// Thrown from a service point once the machine has been switched off; caught where the
// machine was booted, so native program code unwinds like a powered-down CPU stops.
struct PowerOff {
  int exitCode = 0;
};

using InterruptHandler = std::function<void(Registers&)>;

// Sees every interrupt as it is taken: software interrupts (`int n`: DOS and BIOS calls) with
// the registers they are called with, and hardware interrupts with their vector.
class InterruptObserver {
 public:
  virtual ~InterruptObserver() = default;
  virtual void softwareInterrupt(Ticks now, std::uint8_t number, const Registers& regs) = 0;
  virtual void hardwareInterrupt(Ticks now, std::uint8_t vector) = 0;
};

class Machine {
 public:
  explicit Machine(Settings settings = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const Settings& settings() const { return settings_; }
  AddressSpace& memory() { return memory_; }
  PortBus& ports() { return ports_; }
  EventQueue& events() { return events_; }
  Ticks now() const { return now_; }

  // --- Service points: each costs virtual time and lets due events and interrupts run.
  std::uint8_t in8(std::uint16_t port);
  void out8(std::uint16_t port, std::uint8_t value);
  std::uint16_t in16(std::uint16_t port);
  void out16(std::uint16_t port, std::uint16_t value);
  // Waits for the next scheduled event (a CPU halted until something happens).
  void idle();
  void advanceBy(Ticks delta) { advanceTo(now_ + delta); }
  void advanceTo(Ticks when);

  // --- CPU interrupt flag.
  void cli() { interruptFlag_ = false; }
  void sti();
  bool interruptsEnabled() const { return interruptFlag_; }
  void setInterruptFlag(bool on) { on ? sti() : cli(); }
  int interruptNesting() const { return nesting_; }

  // --- Interrupt vectors. Native handlers get a far address so the vector table in memory
  // holds real segment:offset pairs that programs can save, compare and chain to. A released
  // address is handed out again (the longest-released first) once its handler is not running;
  // with all 65,535 addresses in use, registerHandler returns kIretStub.
  FarPtr registerHandler(InterruptHandler handler);
  void releaseHandler(FarPtr address);
  // Handler addresses in use.
  std::size_t handlersInUse() const { return handlers_.size() - 1 - freeHandlers_.size() - releasedRunning_; }
  void setVector(std::uint8_t number, FarPtr address);
  FarPtr vector(std::uint8_t number) const;
  // Calls the code at `address` as an interrupt (flags pushed): what chaining does.
  void callFar(FarPtr address, Registers& regs);
  // `int n`: IF is cleared for the handler and restored by its iret.
  void interrupt(std::uint8_t number, Registers& regs);
  static constexpr FarPtr kIretStub{0xF000, 0xFF53};
  static constexpr std::uint8_t kIretOpcode = 0xCF;
  bool isNativeHandler(FarPtr address) const;

  void setInterruptController(InterruptController* controller) { controller_ = controller; }
  // One observer at a time (null: none).
  void setInterruptObserver(InterruptObserver* observer) { interruptObserver_ = observer; }

  // --- Components, owned for the machine's life; looked up by type.
  template <class T>
  T& add(std::unique_ptr<T> component) {
    T& ref = *component;
    components_.push_back(std::move(component));
    return ref;
  }
  template <class T>
  T* find() const {
    for (const auto& c : components_)
      if (auto* p = dynamic_cast<T*>(c.get())) return p;
    return nullptr;
  }

  // --- Host connection and power.
  void setHostLink(HostLink* link);
  void switchOff(int exitCode);
  bool switchedOff() const { return switchedOff_; }

  // Sound and file output report activity here; the unattended "Esc once silent" rule reads it.
  void noteOutputActivity() { lastOutputActivity_ = now_; }
  // Activity at a past moment, as a device that works its output out lazily reports it: the
  // time is the output's own, not that of the moment it was worked out.
  void noteOutputActivityAt(Ticks when) {
    if (when > lastOutputActivity_) lastOutputActivity_ = when;
  }
  Ticks lastOutputActivity() const { return lastOutputActivity_; }

  // The environment programs see (host environment, COMSPEC defaulting to the session shell).
  std::map<std::string, std::string>& environment() { return environment_; }

 private:
  // Runs the events due up to `when` and moves the clock there; interrupts requested on the
  // way are taken only when `takeInterrupts`. With `wakeAfter`, returns as soon as the count
  // of interrupts taken differs from it.
  void runUntil(Ticks when, bool takeInterrupts, const std::uint64_t* wakeAfter = nullptr);
  void runDue();
  void dispatchPending();
  void serviceHost();

  Settings settings_;
  AddressSpace memory_;
  PortBus ports_;
  EventQueue events_;
  Ticks now_ = 0;
  Ticks nextHostService_ = kNever;
  Ticks lastOutputActivity_ = 0;
  bool interruptFlag_ = true;
  int nesting_ = 0;
  std::uint64_t interruptsTaken_ = 0;
  bool switchedOff_ = false;
  int exitCode_ = 0;
  InterruptController* controller_ = nullptr;
  InterruptObserver* interruptObserver_ = nullptr;
  HostLink* hostLink_ = nullptr;
  // A released handler stays in its slot while it runs (a handler may release itself); the slot
  // is free for reuse once it has returned.
  struct HandlerSlot {
    InterruptHandler handler;
    bool alive = false;
    int running = 0;
  };
  void freeSlot(std::uint16_t offset);
  std::deque<HandlerSlot> handlers_;
  std::deque<std::uint16_t> freeHandlers_;
  std::size_t releasedRunning_ = 0;
  std::vector<std::unique_ptr<Component>> components_;
  std::map<std::string, std::string> environment_;
};

// Saves the interrupt flag, clears it, and restores it on scope exit (pushf; cli ... popf).
class InterruptGuard {
 public:
  explicit InterruptGuard(Machine& machine) : machine_(machine), wasEnabled_(machine.interruptsEnabled()) { machine.cli(); }
  ~InterruptGuard() { machine_.setInterruptFlag(wasEnabled_); }
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

 private:
  Machine& machine_;
  bool wasEnabled_;
};

}  // namespace pc
