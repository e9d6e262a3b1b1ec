// int 33h, the mouse interrupt and the host's reports.
#include "pc/mouse/mouse_driver.h"

#include <algorithm>
#include <memory>

#include "pc/call_costs.h"

namespace pc {

namespace {
constexpr std::uint8_t kIrqVector = 0x74;  // IRQ 12 behind the slave controller
constexpr std::uint16_t kMasterCommand = 0x20;
constexpr std::uint16_t kSlaveCommand = 0xA0;
constexpr std::uint16_t kSlaveMask = 0xA1;
constexpr std::uint8_t kEndOfInterrupt = 0x20;
constexpr std::uint16_t kInstalled = 0xFFFF;
constexpr std::uint16_t kVersion = 0x0820;        // 8.20
constexpr std::uint16_t kPs2MouseNoIrq = 0x0400;  // type 4 (PS/2) in CH; CL 0 for PS/2
// The text screen in the driver's coordinates.
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 200;

// Event handler condition bits (function 0Ch): moved, then pressed and released per button.
constexpr std::uint16_t kMoved = 0x01;
// Button 0 gives 0x02 and 0x04, button 1 gives 0x08 and 0x10, button 2 gives 0x20 and 0x40.
std::uint16_t pressedBit(int button) { return static_cast<std::uint16_t>(0x02 << (2 * button)); }
std::uint16_t releasedBit(int button) { return static_cast<std::uint16_t>(0x04 << (2 * button)); }

// Masks off the bits below kPixelsPerCell, which rounds down to the start of a cell when
// kPixelsPerCell is a power of two.
int snapToCell(int pixels) { return pixels & ~(MouseDriver::kPixelsPerCell - 1); }
}  // namespace

MouseDriver::MouseDriver(Machine& machine, Pic& pic, TextVideo& video)
    : machine_(machine),
      pic_(pic),
      video_(video),
      pointer_(video),
      int33_(machine, kServiceVector, [this](Registers& regs) { onService(regs); }),
      irq12_(machine, kIrqVector, [this](Registers& regs) { onInterrupt(regs); }) {
  // The driver's ranges, position and handler are set before the unmask below, which can already
  // take a mouse interrupt.
  reset();
  // The driver lets the mouse's interrupt through, as it does when it loads.
  machine.out8(kSlaveMask, static_cast<std::uint8_t>(pic.maskRegister(true) & ~(1u << (kIrq - 8))));
}

MouseDriver::~MouseDriver() {
  // Lowers a line that a report raised and no interrupt has handled yet, so the controller is not
  // left holding a request from a driver that is gone.
  if (lineRaised_) pic_.lower(kIrq);
}

void MouseDriver::setClaimListener(std::function<void(bool)> listener) {
  claimListener_ = std::move(listener);
  // A listener set after a program has claimed the mouse hears of the claim at once.
  if (claimListener_ && claimed_) claimListener_(true);
}

void MouseDriver::claim() {
  if (claimed_) return;
  claimed_ = true;
  if (claimListener_) claimListener_(true);
}

// Hides the pointer and drops the event handler, so the driver does not call an address belonging
// to the ended program; the listener hears only of a real change of claim.
void MouseDriver::programEnded() {
  hideLevel_ = -1;
  pointer_.erase();
  eventMask_ = 0;
  eventHandler_ = FarPtr{};
  if (!claimed_) return;
  claimed_ = false;
  if (claimListener_) claimListener_(false);
}

void MouseDriver::report(int column, int row, std::uint8_t buttons) {
  // Turns the host's text cell into driver pixels; only the left, right and middle bits are kept.
  Report next{column * kPixelsPerCell, row * kPixelsPerCell, static_cast<std::uint8_t>(buttons & (kLeft | kRight | kMiddle))};
  // A move that changes no button merges with a waiting move, so a busy program falls behind
  // on where the mouse went, never on its clicks.
  std::uint8_t before = queue_.size() >= 2 ? queue_[queue_.size() - 2].buttons : buttons_;
  // Before is the buttons of the second-to-last queued report, or the driver's current buttons
  // when one report waits. A move replaces the last report only when neither report changes the
  // buttons. When the queue is full, a report that cannot merge is lost.
  if (!queue_.empty() && queue_.back().buttons == next.buttons && before == next.buttons)
    queue_.back() = next;
  else if (queue_.size() < kQueueLimit)
    queue_.push_back(next);
  // The line is raised once per batch, because the interrupt drains the whole queue.
  if (!lineRaised_) {
    lineRaised_ = true;
    pic_.raise(kIrq);
  }
}

void MouseDriver::onInterrupt(Registers&) {
  while (!queue_.empty()) {
    Report next = queue_.front();
    queue_.pop_front();
    apply(next);
  }
  lineRaised_ = false;
  pic_.lower(kIrq);
  // IRQ 12 comes through the slave controller, which cascades into the master, so both controllers
  // get an end of interrupt.
  machine_.out8(kSlaveCommand, kEndOfInterrupt);
  machine_.out8(kMasterCommand, kEndOfInterrupt);
}

void MouseDriver::apply(const Report& report) {
  std::uint16_t events = 0;
  int x = std::clamp(report.x, minX_, maxX_);
  int y = std::clamp(report.y, minY_, maxY_);
  if (x != x_ || y != y_) {
    // Mickeys count from the unclamped report, not the clamped position. With the defaults, one
    // cell to the right adds kPixelsPerCell × 8 / kPixelsPerCell = 8, and one cell down adds 16.
    mickeysX_ += (report.x - x_) * mickeysPer8X_ / kPixelsPerCell;
    mickeysY_ += (report.y - y_) * mickeysPer8Y_ / kPixelsPerCell;
    x_ = snapToCell(x);
    y_ = snapToCell(y);
    events |= kMoved;
  }
  for (int button = 0; button < kButtons; ++button) {
    // The buttons are taken in the order left, right, middle, matching records_ and the event
    // bits.
    std::uint8_t bit = button == 0 ? kLeft : button == 1 ? kRight : kMiddle;
    bool was = buttons_ & bit;
    bool now = report.buttons & bit;
    if (was == now) continue;
    ButtonRecord& record = records_[button];
    if (now) {
      ++record.presses;
      record.pressX = static_cast<std::uint16_t>(x_);
      record.pressY = static_cast<std::uint16_t>(y_);
      events |= pressedBit(button);
    } else {
      ++record.releases;
      record.releaseX = static_cast<std::uint16_t>(x_);
      record.releaseY = static_cast<std::uint16_t>(y_);
      events |= releasedBit(button);
    }
  }
  buttons_ = report.buttons;
  updatePointer();
  // The handler is called only when an event bit is in the mask. After a reset the mask is 0, so
  // no handler is called.
  if (events & eventMask_) callEventHandler(events);
}

void MouseDriver::callEventHandler(std::uint16_t events) {
  Registers regs;
  regs.ax = events;
  regs.bx = buttons_;
  regs.cx = static_cast<std::uint16_t>(x_);
  regs.dx = static_cast<std::uint16_t>(y_);
  regs.si = static_cast<std::uint16_t>(mickeysX_);
  regs.di = static_cast<std::uint16_t>(mickeysY_);
  // callFar does nothing unless the address is a live native handler, so the null address left by
  // a reset is never called.
  machine_.callFar(eventHandler_, regs);
}

void MouseDriver::reset() {
  // Level -1 means hidden: one show makes the pointer visible.
  hideLevel_ = -1;
  pointer_.erase();
  pointer_.setMasks(TextPointer::kDefaultScreenMask, TextPointer::kDefaultCursorMask);
  minX_ = 0;
  maxX_ = kScreenWidth - 1;
  minY_ = 0;
  maxY_ = kScreenHeight - 1;
  // The start position is the middle of the screen, 320 by 100, rounded down to a cell.
  x_ = snapToCell(kScreenWidth / 2);
  y_ = snapToCell(kScreenHeight / 2);
  records_ = {};
  mickeysX_ = mickeysY_ = 0;
  mickeysPer8X_ = 8;
  mickeysPer8Y_ = 16;
  doubleSpeed_ = 64;
  page_ = 0;
  eventMask_ = 0;
  eventHandler_ = FarPtr{};
}

void MouseDriver::updatePointer() {
  // The pointer is drawn only at level 0.
  if (hideLevel_ == 0) pointer_.drawAt(x_ / kPixelsPerCell, y_ / kPixelsPerCell, page_);
}

void MouseDriver::show() {
  // Show stops at 0, so repeated shows do not need as many hides to hide the pointer again.
  if (hideLevel_ < 0) ++hideLevel_;
  updatePointer();
}

void MouseDriver::hide() {
  if (hideLevel_ == 0) pointer_.erase();
  // The level stops at -32768.
  if (hideLevel_ > -32768) --hideLevel_;
}

void MouseDriver::setPosition(int x, int y) {
  x_ = snapToCell(std::clamp(x, minX_, maxX_));
  y_ = snapToCell(std::clamp(y, minY_, maxY_));
  updatePointer();
}

void MouseDriver::buttonInfo(Registers& regs, bool releases) {
  std::uint16_t which = regs.bx;
  regs.ax = buttons_;
  // For a button number out of range, AX still reports the buttons, and the count and position
  // come back as 0.
  if (which >= kButtons) {
    regs.bx = regs.cx = regs.dx = 0;
    return;
  }
  ButtonRecord& record = records_[which];
  if (releases) {
    regs.bx = record.releases;
    regs.cx = record.releaseX;
    regs.dx = record.releaseY;
    record.releases = 0;
  } else {
    regs.bx = record.presses;
    regs.cx = record.pressX;
    regs.dx = record.pressY;
    record.presses = 0;
  }
}

void MouseDriver::onService(Registers& regs) {
  const std::uint16_t function = regs.ax;
  // The call's virtual time is charged before the function acts. Reset functions cost more than
  // other calls.
  machine_.advanceBy(function == 0x00 || function == 0x21 ? cost::kMouseReset : cost::kMouseCall);
  // Whatever the program wrote over the pointer since the last call gets it drawn again.
  if (hideLevel_ == 0) pointer_.refresh();
  switch (function) {
    case 0x00:
    case 0x21:
      // The virtual mouse itself needs no reset: both functions reset the driver.
      reset();
      regs.ax = kInstalled;
      regs.bx = kButtons;
      claim();
      return;
    case 0x01:
      // A program that shows the pointer without resetting the driver first (it found the
      // driver by its vector) wants the mouse all the same.
      show();
      claim();
      return;
    case 0x02:
      hide();
      return;
    case 0x03:
      regs.bx = buttons_;
      regs.cx = static_cast<std::uint16_t>(x_);
      regs.dx = static_cast<std::uint16_t>(y_);
      return;
    case 0x04:
      // The coordinates are read as signed, so a negative value clamps to the minimum.
      setPosition(static_cast<std::int16_t>(regs.cx), static_cast<std::int16_t>(regs.dx));
      return;
    case 0x05:
      buttonInfo(regs, false);
      return;
    case 0x06:
      buttonInfo(regs, true);
      return;
    case 0x07:
    case 0x08: {
      int low = static_cast<std::int16_t>(regs.cx);
      int high = static_cast<std::int16_t>(regs.dx);
      // Reversed bounds are swapped into a range. Then the current position is clamped into the
      // new range and redrawn.
      if (low > high) std::swap(low, high);
      (function == 0x07 ? minX_ : minY_) = low;
      (function == 0x07 ? maxX_ : maxY_) = high;
      setPosition(x_, y_);
      return;
    }
    case 0x0A:
      // A hardware text cursor is not offered: both kinds are drawn as the software pointer,
      // which takes the masks of a software request.
      if (regs.bx == 0) pointer_.setMasks(regs.cx, regs.dx);
      return;
    case 0x0B:
      // The counts are read and then cleared. The cast keeps the low 16 bits.
      regs.cx = static_cast<std::uint16_t>(mickeysX_);
      regs.dx = static_cast<std::uint16_t>(mickeysY_);
      mickeysX_ = mickeysY_ = 0;
      return;
    case 0x0C:
      eventMask_ = regs.cx;
      eventHandler_ = FarPtr{regs.es, regs.dx};
      return;
    case 0x0F:
      // A zero keeps the current ratio.
      if (regs.cx) mickeysPer8X_ = regs.cx;
      if (regs.dx) mickeysPer8Y_ = regs.dx;
      return;
    case 0x13:
      doubleSpeed_ = regs.dx;
      return;
    case 0x14: {
      // Installs the new mask and handler and returns the old ones in CX and ES:DX.
      std::uint16_t oldMask = eventMask_;
      FarPtr oldHandler = eventHandler_;
      eventMask_ = regs.cx;
      eventHandler_ = FarPtr{regs.es, regs.dx};
      regs.cx = oldMask;
      regs.es = oldHandler.segment;
      regs.dx = oldHandler.offset;
      return;
    }
    case 0x1A:
      sensitivityX_ = regs.bx;
      sensitivityY_ = regs.cx;
      doubleSpeed_ = regs.dx;
      return;
    case 0x1B:
      regs.bx = sensitivityX_;
      regs.cx = sensitivityY_;
      regs.dx = doubleSpeed_;
      return;
    case 0x1D:
      // The pointer is redrawn on the new page if it is visible.
      page_ = regs.bl();
      updatePointer();
      return;
    case 0x1E:
      regs.bx = page_;
      return;
    case 0x24:
      regs.bx = kVersion;
      regs.cx = kPs2MouseNoIrq;
      return;
    default:
      // Any other function returns the registers as they came.
      return;  // graphics pointers, light pen, exclusion areas: not in this driver
  }
}

void installMouse(Machine& machine) {
  if (!machine.settings().mouse) return;
  Pic* pic = machine.find<Pic>();
  TextVideo* video = machine.find<TextVideo>();
  // The PIC and the text video must already be on the machine. Without either one, no driver is
  // added.
  if (pic && video) machine.add(std::make_unique<MouseDriver>(machine, *pic, *video));
}

}  // namespace pc
