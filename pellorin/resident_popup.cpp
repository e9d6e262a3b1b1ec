// Installation, the resident handlers, the safe-moment checks and the switch of DOS state and
// screen around a pop-up.
//
// The handlers are native code on the machine's own stack: the stack switch of a DOS resident
// program (to the stack kept at installation and back) has nothing to do here, and neither has
// the coprocessor save around the pop-up (native code leaves the machine's coprocessor alone).
#include "pellorin/resident_popup.h"

#include "pc/bios_calls.h"

namespace pellorin {

namespace {
using pc::FarPtr;
using pc::Registers;

constexpr std::uint8_t kPrintScreen = 0x05;
constexpr std::uint8_t kTimer = 0x08;
constexpr std::uint8_t kKeyboard = 0x09;
constexpr std::uint8_t kVideo = 0x10;
constexpr std::uint8_t kDisk = 0x13;
constexpr std::uint8_t kCtrlBreak = 0x1B;
constexpr std::uint8_t kCtrlC = 0x23;
constexpr std::uint8_t kCriticalError = 0x24;
constexpr std::uint8_t kDosIdle = 0x28;
constexpr std::uint8_t kMultiplex = 0x2F;

constexpr std::uint16_t kKeyboardData = 0x60;
constexpr std::uint16_t kPicCommand = 0x20;
// When 0Bh is written to the PIC command port, the next read of that port returns the in-service
// register.
constexpr std::uint8_t kReadInService = 0x0B;
constexpr std::uint16_t kPitChannel2 = 0x42;
constexpr std::uint16_t kPitControl = 0x43;
constexpr std::uint8_t kChannel2SquareWave = 0xB6;
constexpr std::uint16_t kSpeakerGate = 0x61;
constexpr std::uint16_t kCgaModeControl = 0x3D8;
constexpr std::uint8_t kCgaDisplayOff = 0x25;
constexpr std::uint32_t kPitInputHz = 1'193'180;

// Multiplex numbers below C0h are refused.
constexpr std::uint8_t kLowestMultiplex = 0xC0;
constexpr std::uint16_t kDos2 = 0x0200;
// Versions here hold the major number in the high byte and the minor in the low, so 3.10 is 0x030A
// and 10.0 is 0x0A00.
constexpr std::uint16_t kDos3_10 = 0x030A;
constexpr std::uint16_t kDos10 = 0x0A00;
constexpr std::uint8_t kCriticalErrorBase = 150;
constexpr std::uint32_t kScreenBytes = 4000;
}  // namespace

ResidentPopUp::ResidentPopUp(pc::Machine& machine) : machine_(machine) {}

ResidentPopUp::~ResidentPopUp() {
  // The pop-up vectors are dropped before the resident ones.
  unhook(popUpVectors_);
  unhook(residentVectors_);
}

InstallResult ResidentPopUp::install(InstallParameters parameters) {
  parameters_ = std::move(parameters);
  if (parameters_.multiplexNumber < kLowestMultiplex) return InstallResult::multiplexTooLow;
  // Taken at installation, while this program's PSP is the current one; runPopUp switches back to
  // it.
  ownPsp_ = pc::dos::currentPsp(machine_);

  std::uint16_t version = pc::dos::version(machine_);
  // The DOS call puts the major number in the low byte and the minor in the high byte, and the
  // swap orders them: 0x1E03 becomes 0x031E, which is 3.30.
  dosVersion_ = static_cast<std::uint16_t>(((version & 0xFF) << 8) | (version >> 8));
  if (dosVersion_ < kDos2) return InstallResult::dosTooOld;
  if (!findDosFlags()) return InstallResult::dosFlagsNotFound;

  // Under DOS 2, int 2Fh may have no handler. An empty vector gets one that only returns, and a
  // present handler must come back from AX FF00h with FFh in AH.
  if ((dosVersion_ >> 8) == 2) {
    FarPtr multiplex = machine_.vector(kMultiplex);
    if (multiplex.segment != 0 || multiplex.offset != 0) {
      Registers r;
      r.ax = 0xFF00;
      machine_.interrupt(kMultiplex, r);
      if (r.ah() != 0xFF) return InstallResult::multiplexNotAnswering;
    } else {
      machine_.setVector(kMultiplex, machine_.registerHandler([](Registers&) {}));  // one that only returns
    }
  }

  Registers check;
  check.ax = static_cast<std::uint16_t>(parameters_.multiplexNumber << 8);
  // For the installation check, AH holds the number and AL holds 0; AL comes back 0 if the number
  // is free, 1 if it is in use, or FFh if this program is already installed.
  machine_.interrupt(kMultiplex, check);
  switch (check.al()) {
    case 0x00: break;
    case 0x01: return InstallResult::multiplexTaken;
    case 0xFF: return InstallResult::alreadyInstalled;
    default: return InstallResult::multiplexRefused;
  }

  // Print screen, video and disk handlers only count the calls in progress; timer, keyboard and
  // idle drive the pop-up; multiplex answers the installation check.
  hook(kPrintScreen, [this](Registers& r) { onBusyService(kPrintScreen, printScreenBusy_, r); }, residentVectors_);
  hook(kTimer, [this](Registers& r) { onTimer(r); }, residentVectors_);
  hook(kKeyboard, [this](Registers& r) { onKeyboard(r); }, residentVectors_);
  hook(kVideo, [this](Registers& r) { onBusyService(kVideo, videoBusy_, r); }, residentVectors_);
  hook(kDisk, [this](Registers& r) { onBusyService(kDisk, diskBusy_, r); }, residentVectors_);
  hook(kDosIdle, [this](Registers& r) { onIdle(r); }, residentVectors_);
  hook(kMultiplex, [this](Registers& r) { onMultiplex(r); }, residentVectors_);

  // The run time of a native program takes over no vectors at start, so none has to be given
  // back before staying resident.
  if (parameters_.installedMessage) parameters_.installedMessage();
  // The whole memory block from the PSP to its end stays.
  std::uint16_t blockEnd = machine_.memory().read16((std::uint32_t{ownPsp_} << 4) + 2);
  pc::dos::keepResident(machine_, 0, static_cast<std::uint16_t>(blockEnd - ownPsp_));
  return InstallResult::installed;
}

bool ResidentPopUp::findDosFlags() {
  inDosFlag_ = pc::dos::inDosFlag(machine_);
  // From 3.10 up to, but not including, 10, the critical-error flag is the byte just before InDOS;
  // an InDOS offset of 0 would leave no byte before it in that segment.
  if (dosVersion_ >= kDos3_10 && dosVersion_ < kDos10) {
    if (inDosFlag_.offset == 0) return false;
    criticalErrorFlag_ = FarPtr{inDosFlag_.segment, static_cast<std::uint16_t>(inDosFlag_.offset - 1)};
    return true;
  }
  // Other versions: the critical-error flag is found from the code that calls int 28h.
  const pc::AddressSpace& memory = machine_.memory();
  std::uint32_t base = std::uint32_t{inDosFlag_.segment} << 4;
  // The scan starts at offset 12 so that looking back 12 bytes from an int 28h call stays in the
  // segment; the flag's offset is read from an instruction found 12 or 7 bytes earlier.
  for (std::uint32_t offset = 12; offset + 1 < 0x10000; ++offset) {
    if (memory.read8(base + offset) != 0xCD || memory.read8(base + offset + 1) != 0x28) continue;
    if (memory.read8(base + offset - 12) == 0xF6) {
      criticalErrorFlag_ = FarPtr{inDosFlag_.segment, memory.read16(base + offset - 10)};
      return true;
    }
    if (memory.read8(base + offset - 7) == 0x80) {
      criticalErrorFlag_ = FarPtr{inDosFlag_.segment, memory.read16(base + offset - 5)};
      return true;
    }
  }
  return false;
}

void ResidentPopUp::hook(std::uint8_t number, std::function<void(Registers&)> handler, std::vector<SavedVector>& into) {
  SavedVector saved;
  saved.number = number;
  saved.previous = pc::dos::getVector(machine_, number);
  saved.own = machine_.registerHandler(std::move(handler));
  pc::dos::setVector(machine_, number, saved.own);
  into.push_back(saved);
}

void ResidentPopUp::unhook(std::vector<SavedVector>& vectors) {
  for (auto it = vectors.rbegin(); it != vectors.rend(); ++it) {
    // A vector is put back only while it still points at this handler, so a program that hooked it
    // later keeps its chain; the handler is released either way.
    if (machine_.vector(it->number) == it->own) machine_.setVector(it->number, it->previous);
    machine_.releaseHandler(it->own);
  }
  vectors.clear();
}

FarPtr ResidentPopUp::previousOf(std::uint8_t number) const {
  for (const SavedVector& v : residentVectors_)
    if (v.number == number) return v.previous;
  return {};
}

void ResidentPopUp::chain(FarPtr previous, Registers& regs) {
  bool wasEnabled = machine_.interruptsEnabled();
  // The previous handler runs with interrupts off, as on a hardware interrupt, and the caller's
  // interrupt flag is restored afterwards.
  machine_.cli();
  machine_.callFar(previous, regs);
  machine_.setInterruptFlag(wasEnabled);
}

void ResidentPopUp::onBusyService(std::uint8_t number, std::uint16_t& counter, Registers& regs) {
  // The counter stays above zero while the service runs, nested calls included, so safeMoment can
  // see it.
  ++counter;
  chain(previousOf(number), regs);
  --counter;
}

void ResidentPopUp::onKeyboard(Registers& regs) {
  // The scan code is read from the port before the previous handler takes the key.
  std::uint8_t scanCode = machine_.in8(kKeyboardData);
  chain(previousOf(kKeyboard), regs);
  if (keyboardBusy_ != 0 || request_) return;
  ++keyboardBusy_;
  machine_.sti();
  bool hotKey = parameters_.hotScanCode == 0 || parameters_.hotScanCode == scanCode;
  // A hot scan code of 0 accepts any key. The low four BIOS shift bits must match exactly, so Left
  // Shift with Ctrl held (06h) does not match 02h.
  if (hotKey && (pc::bios::shiftFlags(machine_) & 0x0F) == parameters_.hotShiftState) request_ = true;
  --keyboardBusy_;
}

void ResidentPopUp::onTimer(Registers& regs) {
  chain(previousOf(kTimer), regs);  // the previous handler ends the interrupt
  if (timerBusy_ != 0) return;
  ++timerBusy_;
  machine_.sti();
  // A request that meets a busy moment is dropped with a beep, not kept for the next tick.
  if (request_ && !active_) {
    if (safeMoment()) {
      runPopUp();
    } else {
      request_ = false;
      beep();
    }
  }
  --timerBusy_;
}

void ResidentPopUp::onIdle(Registers& regs) {
  chain(previousOf(kDosIdle), regs);
  if (idleBusy_ != 0) return;
  ++idleBusy_;
  // DOS calls int 28h while it waits for input with InDOS set, so safeMoment accepts InDOS while
  // idleBusy_ is raised; a refused request is dropped here without a beep.
  if (request_ && !active_) {
    if (safeMoment()) runPopUp();
    else request_ = false;
  }
  --idleBusy_;
}

void ResidentPopUp::onMultiplex(Registers& regs) {
  if (regs.ah() != parameters_.multiplexNumber) {
    chain(previousOf(kMultiplex), regs);
    return;
  }
  // Only function 0 of its own number is answered, with FFh; other functions of that number are
  // not passed on.
  if (regs.al() == 0) regs.setAl(0xFF);
}

bool ResidentPopUp::safeMoment() {
  const pc::AddressSpace& memory = machine_.memory();
  bool dosFree = memory.read8(inDosFlag_.linear()) == 0 || idleBusy_ != 0;
  if (!dosFree || memory.read8(criticalErrorFlag_.linear()) != 0) return false;
  // A print-screen, keyboard, video or disk call in progress rules the moment out.
  if (printScreenBusy_ || keyboardBusy_ || videoBusy_ || diskBusy_) return false;
  machine_.out8(kPicCommand, kReadInService);
  // A zero in-service register means no hardware interrupt is being handled; the previous timer
  // handler has already ended the timer's own.
  return machine_.in8(kPicCommand) == 0;
}

void ResidentPopUp::beep() {
  // The timer input is divided down to the tone: at 1000 Hz the divisor is 1193.
  std::uint16_t divisor = static_cast<std::uint16_t>(kPitInputHz / kHotKeyBeepHz);
  machine_.out8(kPitControl, kChannel2SquareWave);
  machine_.out8(kPitChannel2, static_cast<std::uint8_t>(divisor & 0xFF));
  machine_.out8(kPitChannel2, static_cast<std::uint8_t>(divisor >> 8));
  std::uint8_t gate = machine_.in8(kSpeakerGate);
  // Bits 0 and 1 of port 61h open the timer gate and the speaker; afterwards both are cleared and
  // the other bits are kept.
  machine_.out8(kSpeakerGate, gate | 0x03);
  machine_.advanceBy(pc::milliseconds(kHotKeyBeepMs));
  machine_.out8(kSpeakerGate, gate & 0xFC);
}

void ResidentPopUp::findVideoState() {
  Registers r;
  r.ax = 0x1A00;
  machine_.interrupt(kVideo, r);
  // Function 1A00h returns 1Ah in AL only on VGA. Failing that, function 12h with BL 10h leaves BL
  // unchanged when no EGA is present, and the CRTC port word at 0463h tells colour from
  // monochrome.
  if (r.al() == 0x1A) {
    adapterClass_ = AdapterClass::vga;
  } else {
    Registers ega;
    ega.ax = 0x1200;
    ega.bx = 0x0010;
    machine_.interrupt(kVideo, ega);
    if (ega.bl() != 0x10) adapterClass_ = AdapterClass::ega;
    else adapterClass_ = machine_.memory().read16(0x463) > 0x3D0 ? AdapterClass::cga : AdapterClass::monochrome;
  }
  videoMode_ = pc::bios::videoMode(machine_).mode;
  rows_ = 25;
  bool textMode = videoMode_ == 2 || videoMode_ == 3 || videoMode_ == 7;
  if (textMode && (adapterClass_ == AdapterClass::ega || adapterClass_ == AdapterClass::vga)) {
    Registers font;
    font.ax = 0x1130;
    font.bx = 0;
    machine_.interrupt(kVideo, font);
    // Function 1130h returns the last row number in DL, so 24 means 25 rows and 49 means 50.
    rows_ = font.dl() + 1;
  }
}

bool ResidentPopUp::screenCopyPossible() const {
  // Only 80×25 text screens fit the 4000-byte copy; any other screen is neither saved nor
  // restored.
  return (videoMode_ == 2 || videoMode_ == 3 || videoMode_ == 7) && rows_ == 25;
}

void ResidentPopUp::copyScreen(bool save) {
  pc::AddressSpace& memory = machine_.memory();
  std::uint32_t base = videoMode_ == 7 ? 0xB0000 : 0xB8000;
  bool cga = adapterClass_ == AdapterClass::cga;
  if (cga) machine_.out8(kCgaModeControl, kCgaDisplayOff);
  for (std::uint32_t i = 0; i < kScreenBytes; ++i) {
    if (save) screen_[i] = memory.read8(base + i);
    else memory.write8(base + i, screen_[i]);
  }
  if (cga) machine_.out8(kCgaModeControl, videoMode_ == 2 ? 0x2D : 0x29);
}

void ResidentPopUp::runPopUp() {
  // active_ is set first so the timer and idle handlers cannot start the pop-up again while it
  // runs.
  active_ = true;
  findVideoState();
  screenSaved_ = screenCopyPossible();
  if (screenSaved_) {
    pc::bios::CursorState cursor = pc::bios::cursor(machine_);
    cursorColumn_ = cursor.column;
    cursorRow_ = cursor.row;
    copyScreen(true);
  }

  // While the panel is open, Ctrl-Break, Ctrl-C and critical errors only set fields; a critical
  // error is answered with 0 (ignore) and recorded as 150 plus the low byte of DI.
  hook(kCtrlBreak, [this](Registers&) { ctrlBreak_ = true; }, popUpVectors_);
  hook(kCtrlC, [this](Registers&) { ctrlC_ = true; }, popUpVectors_);
  hook(kCriticalError, [this](Registers& r) {
    criticalErrorCode_ = static_cast<std::uint16_t>(kCriticalErrorBase + (r.di & 0xFF));
    r.setAl(0);  // ignore
  }, popUpVectors_);

  savedBreakChecking_ = pc::dos::breakChecking(machine_);
  // Break checking, the extended error, the PSP and the transfer area belong to the interrupted
  // program; they are switched to this program's own and restored in reverse order after popUp.
  pc::dos::setBreakChecking(machine_, false);
  bool keepsError = dosVersion_ >= kDos3_10;
  if (keepsError) savedError_ = pc::dos::extendedError(machine_);
  savedPsp_ = pc::dos::currentPsp(machine_);
  pc::dos::setCurrentPsp(machine_, ownPsp_);
  savedTransferArea_ = pc::dos::transferArea(machine_);
  pc::dos::setTransferArea(machine_, pc::dos::TransferArea{FarPtr{ownPsp_, 0x80}, nullptr});

  if (parameters_.popUp) parameters_.popUp();

  pc::dos::setTransferArea(machine_, savedTransferArea_);
  pc::dos::setCurrentPsp(machine_, savedPsp_);
  if (keepsError && dosVersion_ < kDos10) pc::dos::setExtendedError(machine_, savedError_);
  pc::dos::setBreakChecking(machine_, savedBreakChecking_);
  unhook(popUpVectors_);
  if (screenSaved_) {
    copyScreen(false);
    pc::bios::setCursorPosition(machine_, cursorColumn_, cursorRow_);
  }
  // request_ is cleared only after the panel closes, and onKeyboard ignores keys while a request
  // is pending, so hot keys pressed during the pop-up are not queued.
  request_ = false;
  active_ = false;
}

}  // namespace pellorin
