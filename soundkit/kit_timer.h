// The kit's timer service on interrupt 8. The timer keeps the BIOS rate, and every interrupt
// first goes down the chain to the handler that was there before (the BIOS tick count, a
// resident program's watch), then runs the kit's own periodic work.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "pc/machine.h"

namespace soundkit {

class KitTimer {
 public:
  static constexpr std::uint8_t kTimerVector = 8;
  static constexpr std::uint16_t kControlPort = 0x43;
  static constexpr std::uint16_t kChannel0Port = 0x40;
  static constexpr std::uint8_t kChannel0SquareWave = 0x36;  // channel 0, low then high byte, mode 3
  static constexpr std::uint16_t kBiosDivisor = 0;           // 65536 counts: 18.2 Hz
  static constexpr std::uint16_t kPicCommandPort = 0x20;
  static constexpr std::uint8_t kEndOfInterrupt = 0x20;

  explicit KitTimer(pc::Machine& machine);
  ~KitTimer();
  KitTimer(const KitTimer&) = delete;
  KitTimer& operator=(const KitTimer&) = delete;

  // Runs at every timer interrupt after the chain, with interrupts disabled.
  void setWork(std::function<void()> work) { link_->work = std::move(work); }
  void install();
  // Gives vector 8 back (when it still points at the kit, or else leaves the chain intact by
  // forwarding) and puts channel 0 back to the BIOS rate.
  void remove();
  bool installed() const { return link_->active; }
  std::uint32_t interrupts() const { return link_->interrupts; }
  pc::FarPtr previous() const { return link_->previous; }
  pc::FarPtr entry() const { return entry_; }

 private:
  // What the interrupt entry uses. It is shared with the entry so that an entry that another
  // program chained to can outlive the kit and keep forwarding.
  struct Link {
    pc::FarPtr previous = pc::Machine::kIretStub;
    std::function<void()> work;
    bool active = false;
    std::uint32_t interrupts = 0;
  };

  pc::Machine& machine_;
  std::shared_ptr<Link> link_ = std::make_shared<Link>();
  pc::FarPtr entry_;
  bool entryInChain_ = false;  // another handler chains to the entry: it must stay callable
};

}  // namespace soundkit
