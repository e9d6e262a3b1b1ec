// The 8259A programmable interrupt controller pair of an AT: the master at 0x20/0x21 and the
// slave at 0xA0/0xA1, cascaded on the master's request line 2.
#pragma once

#include <array>
#include <cstdint>

#include "pc/machine.h"
#include "pc/port_bus.h"

namespace pc {

class Pic final : public Component, public InterruptController, public PortDevice {
 public:
  static constexpr std::uint16_t kMasterPort = 0x20;
  static constexpr std::uint16_t kSlavePort = 0xA0;
  static constexpr int kCascadeLine = 2;

  // Claims the ports, becomes the machine's interrupt controller, and starts in the state the
  // BIOS leaves: vector bases 8 and 0x70, IRQ 0, 1, 2 and 6 unmasked, every slave line masked.
  explicit Pic(Machine& machine);
  ~Pic() override;
  Pic(const Pic&) = delete;
  Pic& operator=(const Pic&) = delete;

  // Device side. `irq` is 0-15 (8-15 on the slave). A request is latched on the rising edge of
  // the line; lowering the line withdraws a request that has not been acknowledged yet.
  void raise(int irq);
  void lower(int irq);
  // A short pulse on the line (the timer's output): latches a request even if the line was high.
  void pulse(int irq);

  bool hasRequest() const override { return requestReady_; }
  std::uint8_t acknowledge() override;

  // Register views for tests and tools; `slave` picks the chip.
  std::uint8_t requestRegister(bool slave = false) const { return chip(slave).irr; }
  std::uint8_t inServiceRegister(bool slave = false) const { return chip(slave).isr; }
  std::uint8_t maskRegister(bool slave = false) const { return chip(slave).imr; }
  std::uint8_t vectorBase(bool slave = false) const { return chip(slave).vectorBase; }

  std::uint8_t readPort(std::uint16_t port) override;
  void writePort(std::uint16_t port, std::uint8_t value) override;

 private:
  enum class InitStep : std::uint8_t { none, icw2, icw3, icw4 };

  struct Chip {
    std::uint8_t irr = 0;  // requests latched
    std::uint8_t isr = 0;  // in service
    std::uint8_t imr = 0;  // masked lines
    std::uint8_t lines = 0;  // current line levels, for edge detection
    std::uint8_t vectorBase = 0;
    std::uint8_t lowestPriority = 7;  // the line after it has the highest priority
    bool readInService = false;       // OCW3: even port reads ISR instead of IRR
    bool pollNext = false;            // OCW3 poll command: next read acknowledges
    bool autoEoi = false;
    bool rotateOnAutoEoi = false;
    bool specialMask = false;
    bool needIcw3 = false;
    bool needIcw4 = false;
    InitStep step = InitStep::none;

    // The line to serve next given the extra request bits, or -1.
    int nextRequest(std::uint8_t extraRequests) const;
    int highestInService() const;
    void endOfInterrupt(int line, bool rotate);
  };

  const Chip& chip(bool slave) const { return slave ? slave_ : master_; }
  std::uint8_t cascadeRequest() const { return slave_.nextRequest(0) >= 0 ? std::uint8_t{1u << kCascadeLine} : std::uint8_t{0}; }
  void update() { requestReady_ = master_.nextRequest(cascadeRequest()) >= 0; }
  std::uint8_t serve(Chip& c, int line);
  std::uint8_t poll(Chip& c, bool isMaster);
  void writeCommand(Chip& c, std::uint8_t value);
  void writeData(Chip& c, std::uint8_t value);

  Machine& machine_;
  Chip master_;
  Chip slave_;
  bool requestReady_ = false;
  PortClaim masterClaim_;
  PortClaim slaveClaim_;
};

}  // namespace pc
