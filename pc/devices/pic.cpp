// 8259A pair: initialisation words, masks, priorities, end of interrupt and the cascade.
#include "pc/devices/pic.h"

namespace pc {

namespace {
// Command port bits that tell the command words apart.
constexpr std::uint8_t kIcw1 = 0x10;      // ICW1 when set
constexpr std::uint8_t kOcw3 = 0x08;      // OCW3 when set (and not ICW1), else OCW2
constexpr std::uint8_t kIcw1NeedIcw4 = 0x01;
constexpr std::uint8_t kIcw1Single = 0x02;
constexpr std::uint8_t kIcw4AutoEoi = 0x02;
// OCW2 command field (bits 7-5).
constexpr std::uint8_t kRotateInAutoEoiClear = 0x00;
constexpr std::uint8_t kNonSpecificEoi = 0x20;
constexpr std::uint8_t kSpecificEoi = 0x60;
constexpr std::uint8_t kRotateInAutoEoiSet = 0x80;
constexpr std::uint8_t kRotateOnNonSpecificEoi = 0xA0;
constexpr std::uint8_t kSetPriority = 0xC0;
constexpr std::uint8_t kRotateOnSpecificEoi = 0xE0;
// OCW3 bits.
constexpr std::uint8_t kOcw3ReadRegister = 0x02;  // with bit 0: 1 = ISR, 0 = IRR
constexpr std::uint8_t kOcw3Poll = 0x04;
constexpr std::uint8_t kOcw3SpecialMaskChange = 0x40;  // with bit 5: 1 = set, 0 = reset

std::uint8_t bit(int line) { return static_cast<std::uint8_t>(1u << line); }
}  // namespace

// Lines are checked in priority order, starting just after lowestPriority and wrapping modulo 8.
// With lowestPriority 7 the order is 0, 1, …, 7; with 3 it is 4, 5, 6, 7, 0, 1, 2, 3. The master
// passes the slave's pending request as extra bit 2, so the cascade line competes like any other
// line.
int Pic::Chip::nextRequest(std::uint8_t extraRequests) const {
  std::uint8_t pending = static_cast<std::uint8_t>((irr | extraRequests) & ~imr);
  if (!pending) return -1;
  for (int i = 1; i <= 8; ++i) {
    int line = (lowestPriority + i) & 7;
    std::uint8_t b = bit(line);
    // A line in service blocks itself and everything of lower priority, except that special
    // mask mode lets the masked in-service lines stop blocking.
    if ((isr & b) && !(specialMask && (imr & b))) return -1;
    if (pending & b) return line;
  }
  return -1;
}

// Uses the same rotated order as nextRequest, so a non-specific end of interrupt clears the
// highest-priority in-service line.
int Pic::Chip::highestInService() const {
  for (int i = 1; i <= 8; ++i) {
    int line = (lowestPriority + i) & 7;
    if (isr & bit(line)) return line;
  }
  return -1;
}

// A line of -1 (nothing in service) is ignored. With rotate, the ended line becomes the lowest
// priority, so the line after it is checked first from then on.
void Pic::Chip::endOfInterrupt(int line, bool rotate) {
  if (line < 0) return;
  isr = static_cast<std::uint8_t>(isr & ~bit(line));
  if (rotate) lowestPriority = static_cast<std::uint8_t>(line);
}

Pic::Pic(Machine& machine) : machine_(machine) {
  master_.vectorBase = 0x08;
  master_.imr = 0xB8;
  master_.needIcw3 = true;
  slave_.vectorBase = 0x70;
  slave_.imr = 0xFF;
  slave_.needIcw3 = true;
  masterClaim_ = machine.ports().claim(kMasterPort, 2, *this);
  slaveClaim_ = machine.ports().claim(kSlavePort, 2, *this);
  machine.setInterruptController(this);
}

Pic::~Pic() { machine_.setInterruptController(nullptr); }

void Pic::raise(int irq) {
  Chip& c = irq >= 8 ? slave_ : master_;
  std::uint8_t b = bit(irq & 7);
  // The line is already high, so there is no rising edge and no new request.
  if (c.lines & b) return;
  c.lines |= b;
  c.irr |= b;
  update();
}

void Pic::lower(int irq) {
  Chip& c = irq >= 8 ? slave_ : master_;
  std::uint8_t b = bit(irq & 7);
  c.lines = static_cast<std::uint8_t>(c.lines & ~b);
  c.irr = static_cast<std::uint8_t>(c.irr & ~b);
  update();
}

// The request is latched even if the line is high. The level bit stays set afterwards, so a later
// raise on the same line latches nothing until lower clears it.
void Pic::pulse(int irq) {
  Chip& c = irq >= 8 ? slave_ : master_;
  std::uint8_t b = bit(irq & 7);
  c.lines |= b;
  c.irr |= b;
  update();
}

std::uint8_t Pic::serve(Chip& c, int line) {
  std::uint8_t b = bit(line);
  c.irr = static_cast<std::uint8_t>(c.irr & ~b);
  if (c.autoEoi) {
    if (c.rotateOnAutoEoi) c.lowestPriority = static_cast<std::uint8_t>(line);
  } else {
    c.isr |= b;
  }
  return static_cast<std::uint8_t>(c.vectorBase + line);
}

std::uint8_t Pic::acknowledge() {
  int line = master_.nextRequest(cascadeRequest());
  std::uint8_t vector;
  if (line < 0) {
    vector = static_cast<std::uint8_t>(master_.vectorBase + 7);  // spurious
  } else if (line == kCascadeLine && !(master_.irr & bit(kCascadeLine))) {
    serve(master_, kCascadeLine);
    vector = serve(slave_, slave_.nextRequest(0));
  } else {
    vector = serve(master_, line);
  }
  update();
  return vector;
}

// The poll result has bit 7 set and the line number in bits 2-0, or 0 when nothing is pending. One
// poll command covers only the next read.
std::uint8_t Pic::poll(Chip& c, bool isMaster) {
  c.pollNext = false;
  int line = c.nextRequest(isMaster ? cascadeRequest() : 0);
  if (line < 0) return 0;
  if (isMaster && line == kCascadeLine && !(c.irr & bit(kCascadeLine))) c.isr |= bit(kCascadeLine);
  else serve(c, line);
  update();
  return static_cast<std::uint8_t>(0x80 | line);
}

std::uint8_t Pic::readPort(std::uint16_t port) {
  // Ports below 0xA0 belong to the master. The odd port of each pair reads the mask.
  bool isMaster = port < kSlavePort;
  Chip& c = isMaster ? master_ : slave_;
  if (c.pollNext) return poll(c, isMaster);
  if (port & 1) return c.imr;
  return c.readInService ? c.isr : c.irr;
}

void Pic::writePort(std::uint16_t port, std::uint8_t value) {
  Chip& c = port < kSlavePort ? master_ : slave_;
  if (port & 1) writeData(c, value);
  else writeCommand(c, value);
  update();
}

void Pic::writeCommand(Chip& c, std::uint8_t value) {
  if (value & kIcw1) {
    // Initialisation clears the mask, the in-service and request latches and the priority order.
    c.irr = c.isr = c.imr = c.lines = 0;
    c.lowestPriority = 7;
    c.readInService = c.pollNext = c.specialMask = false;
    c.autoEoi = c.rotateOnAutoEoi = false;
    // ICW1 bit 1 set means a single chip, so no cascade word follows.
    c.needIcw3 = !(value & kIcw1Single);
    c.needIcw4 = (value & kIcw1NeedIcw4) != 0;
    c.step = InitStep::icw2;
    return;
  }
  if (value & kOcw3) {
    if (value & kOcw3ReadRegister) c.readInService = (value & 1) != 0;
    if (value & kOcw3Poll) c.pollNext = true;
    if (value & kOcw3SpecialMaskChange) c.specialMask = (value & 0x20) != 0;
    return;
  }
  // Bits 2-0 give the line used by the specific EOI and set-priority commands.
  int level = value & 7;
  switch (value & 0xE0) {
    case kNonSpecificEoi: c.endOfInterrupt(c.highestInService(), false); break;
    case kRotateOnNonSpecificEoi: c.endOfInterrupt(c.highestInService(), true); break;
    case kSpecificEoi: c.endOfInterrupt(level, false); break;
    case kRotateOnSpecificEoi: c.endOfInterrupt(level, true); break;
    case kSetPriority: c.lowestPriority = static_cast<std::uint8_t>(level); break;
    case kRotateInAutoEoiSet: c.rotateOnAutoEoi = true; break;
    case kRotateInAutoEoiClear: c.rotateOnAutoEoi = false; break;
    default: break;  // no operation
  }
}

// Outside an initialisation sequence, a data port write sets the mask.
void Pic::writeData(Chip& c, std::uint8_t value) {
  switch (c.step) {
    case InitStep::none:
      c.imr = value;
      return;
    case InitStep::icw2:
      // The low three bits are dropped, because they carry the line number in each vector: 0x0B
      // becomes 0x08.
      c.vectorBase = static_cast<std::uint8_t>(value & 0xF8);
      // Skips ICW3 and ICW4 when ICW1 said they will not come.
      c.step = c.needIcw3 ? InitStep::icw3 : c.needIcw4 ? InitStep::icw4 : InitStep::none;
      return;
    case InitStep::icw3:
      // The wiring is fixed (slave on line 2); the cascade word is accepted and not needed.
      c.step = c.needIcw4 ? InitStep::icw4 : InitStep::none;
      return;
    case InitStep::icw4:
      c.autoEoi = (value & kIcw4AutoEoi) != 0;
      c.step = InitStep::none;
      return;
  }
}

}  // namespace pc
