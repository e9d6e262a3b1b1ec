// The BIOS keyboard handler and int 16h.
#include "pc/bios/bios_keyboard.h"

#include "pc/bios/key_translation.h"
#include "pc/call_costs.h"
#include "pc/devices/us_layout.h"

namespace pc {

namespace {
constexpr std::uint8_t kKeyboardVector = 0x09;
constexpr std::uint8_t kServiceVector = 0x16;
constexpr std::uint8_t kCtrlBreakVector = 0x1B;
constexpr std::uint16_t kDataPort = 0x60;
constexpr std::uint16_t kPicCommand = 0x20;
constexpr std::uint8_t kEndOfInterrupt = 0x20;
// Buffer pointers are offsets in segment 0040h, so a slot's linear address is 0x400 plus the
// offset.
constexpr std::uint32_t kBdaSegmentBase = 0x400;
constexpr std::uint32_t kBreakFlag = 0x471;  // bit 7: Ctrl-Break was pressed
constexpr std::uint32_t kKeyboardStatus3 = 0x496;

// 0040:0018, keys held down.
namespace held {
constexpr std::uint8_t kLeftCtrl = 0x01;
constexpr std::uint8_t kLeftAlt = 0x02;
constexpr std::uint8_t kScrollLock = 0x10;
constexpr std::uint8_t kNumLock = 0x20;
constexpr std::uint8_t kCapsLock = 0x40;
constexpr std::uint8_t kInsert = 0x80;
}  // namespace held

// 0040:0096: prefix state and the right-hand modifiers.
namespace status3 {
constexpr std::uint8_t kPauseSequence = 0x01;  // after E1
constexpr std::uint8_t kAfterE0 = 0x02;
constexpr std::uint8_t kRightCtrl = 0x04;
constexpr std::uint8_t kRightAlt = 0x08;
constexpr std::uint8_t kEnhancedKeyboard = 0x10;
}  // namespace status3

constexpr std::uint8_t kPausePrefix = 0xE1;
constexpr std::uint8_t kAcknowledge = 0xFA;
constexpr std::uint8_t kResend = 0xFE;
constexpr std::uint8_t kOverrun = 0xFF;
constexpr std::uint8_t kLastStandardScan = 0x84;  // higher codes exist only on enhanced keyboards

void setBits(std::uint8_t& value, std::uint8_t bits, bool on) {
  value = static_cast<std::uint8_t>(on ? value | bits : value & ~bits);
}
}  // namespace

BiosKeyboard::BiosKeyboard(Machine& machine)
    : machine_(machine),
      int9_(machine, kKeyboardVector, [this](Registers& regs) { onInterrupt(regs); }),
      int16_(machine, kServiceVector, [this](Registers& regs) { onService(regs); }) {
  AddressSpace& memory = machine.memory();
  // Offsets 0x1E to 0x3E form a 32-byte ring of 16 words, and head equal to tail means empty.
  memory.write16(bda::kKeyboardBufferStart, 0x1E);
  memory.write16(bda::kKeyboardBufferEnd, 0x3E);
  memory.write16(bda::kKeyboardHead, 0x1E);
  memory.write16(bda::kKeyboardTail, 0x1E);
  memory.write8(kKeyboardStatus3, status3::kEnhancedKeyboard);
}

bool BiosKeyboard::storeKey(std::uint16_t code) {
  AddressSpace& memory = machine_.memory();
  std::uint16_t tail = memory.read16(bda::kKeyboardTail);
  // Each entry is a word with the scan code high and the character low; at the end the tail wraps,
  // so tail 0x3C moves to 0x1E.
  std::uint16_t next = static_cast<std::uint16_t>(tail + 2);
  if (next >= memory.read16(bda::kKeyboardBufferEnd)) next = memory.read16(bda::kKeyboardBufferStart);
  // One slot always stays unused so that a full ring differs from an empty one, which leaves room
  // for 15 keys.
  if (next == memory.read16(bda::kKeyboardHead)) return false;  // full: the key is lost
  memory.write16(kBdaSegmentBase + tail, code);
  memory.write16(bda::kKeyboardTail, next);
  return true;
}

bool BiosKeyboard::bufferHasRoom() const {
  AddressSpace& memory = machine_.memory();
  std::uint16_t next = static_cast<std::uint16_t>(memory.read16(bda::kKeyboardTail) + 2);
  if (next >= memory.read16(bda::kKeyboardBufferEnd)) next = memory.read16(bda::kKeyboardBufferStart);
  return next != memory.read16(bda::kKeyboardHead);
}

// Does not test for an empty buffer; it is called here only after peekKey has found a key.
void BiosKeyboard::removeKey() {
  AddressSpace& memory = machine_.memory();
  std::uint16_t head = static_cast<std::uint16_t>(memory.read16(bda::kKeyboardHead) + 2);
  if (head >= memory.read16(bda::kKeyboardBufferEnd)) head = memory.read16(bda::kKeyboardBufferStart);
  memory.write16(bda::kKeyboardHead, head);
}

std::optional<std::uint16_t> BiosKeyboard::peekKey(bool enhanced) {
  AddressSpace& memory = machine_.memory();
  // Bounded, so that buffer pointers a program has spoiled cannot keep the loop going.
  for (int dropped = 0; dropped < 64; ++dropped) {
    std::uint16_t head = memory.read16(bda::kKeyboardHead);
    if (head == memory.read16(bda::kKeyboardTail)) return std::nullopt;
    std::uint16_t code = memory.read16(kBdaSegmentBase + head);
    if (enhanced) return code;
    std::uint8_t scanCode = code >> 8;
    std::uint8_t character = code & 0xFF;
    // For the plain functions a scan byte of 0xE0 becomes 0x1C when the character is CR or LF and
    // 0x35 otherwise, keeping the character: 0xE00D turns into 0x1C0D.
    if (scanCode == 0xE0) return static_cast<std::uint16_t>(((character == 0x0D || character == 0x0A) ? 0x1C00 : 0x3500) | character);
    // A character byte of 0xE0 is cleared, so 0x48E0 is returned as 0x4800.
    if (character == 0xE0 && scanCode != 0) return static_cast<std::uint16_t>(scanCode << 8);
    // Codes above 0x84 with a zero character are taken out of the buffer, and the next key is
    // examined.
    if (character == 0 && scanCode > kLastStandardScan) {
      removeKey();
      continue;
    }
    return code;
  }
  return std::nullopt;
}

void BiosKeyboard::idleWithInterrupts() {
  // The BIOS waits with interrupts enabled, so the keyboard and the timer are served meanwhile.
  machine_.sti();
  machine_.idle();
}

void BiosKeyboard::onService(Registers& regs) {
  // Every int 16h call costs virtual time, whatever the function.
  machine_.advanceBy(cost::kKeyboardCall);
  AddressSpace& memory = machine_.memory();
  switch (regs.ah()) {
    case 0x00:
    case 0x10: {
      bool enhanced = regs.ah() == 0x10;
      std::optional<std::uint16_t> key;
      while (!(key = peekKey(enhanced))) idleWithInterrupts();
      removeKey();
      regs.ax = *key;
      return;
    }
    case 0x01:
    case 0x11: {
      // A "key waiting?" loop is where a program waits, so an empty buffer lets time move on.
      bool enhanced = regs.ah() == 0x11;
      // Peeks, idles once and peeks again; ZF set means no key, and a key that is found stays in
      // the buffer.
      std::optional<std::uint16_t> key = peekKey(enhanced);
      if (!key) {
        idleWithInterrupts();
        key = peekKey(enhanced);
      }
      regs.setZero(!key);
      if (key) regs.ax = *key;
      return;
    }
    case 0x02:
      regs.setAl(memory.read8(bda::kShiftFlags));
      return;
    case 0x12: {
      std::uint8_t flags2 = memory.read8(bda::kShiftFlags2);
      std::uint8_t status = memory.read8(kKeyboardStatus3);
      // AH gets left Ctrl and Alt from 0040:0018 in bits 0 and 1, right Ctrl and Alt from
      // 0040:0096 in bits 2 and 3, and the Scroll, Num and Caps Lock keys held in bits 4 to 6.
      std::uint8_t extended = static_cast<std::uint8_t>((flags2 & (held::kLeftCtrl | held::kLeftAlt)) |
                                                        ((status & status3::kRightCtrl) ? 0x04 : 0) |
                                                        ((status & status3::kRightAlt) ? 0x08 : 0) |
                                                        (flags2 & (held::kScrollLock | held::kNumLock | held::kCapsLock)));
      regs.setAl(memory.read8(bda::kShiftFlags));
      regs.setAh(extended);
      return;
    }
    case 0x05:
      // AL is 0 when CX went into the buffer and 1 when the buffer was full.
      regs.setAl(storeKey(regs.cx) ? 0 : 1);
      return;
    default:
      return;
  }
}

void BiosKeyboard::onInterrupt(Registers&) {
  // The code is handled before the end-of-interrupt goes to the interrupt controller.
  processScanCode(machine_.in8(kDataPort));
  machine_.out8(kPicCommand, kEndOfInterrupt);
}

void BiosKeyboard::ctrlBreak() {
  AddressSpace& memory = machine_.memory();
  // The buffer is emptied first so the zero word stored below finds room.
  memory.write16(bda::kKeyboardHead, memory.read16(bda::kKeyboardTail));
  memory.write8(kBreakFlag, 0x80);
  storeKey(0x0000);
  Registers regs;
  machine_.interrupt(kCtrlBreakVector, regs);
}

void BiosKeyboard::processScanCode(std::uint8_t code) {
  AddressSpace& memory = machine_.memory();
  std::uint8_t status = memory.read8(kKeyboardStatus3);
  // A prefix byte only marks itself and returns, and the next code consumes it.
  if (code == scan::kExtendedPrefix) {
    memory.write8(kKeyboardStatus3, status | status3::kAfterE0);
    return;
  }
  if (code == kPausePrefix) {
    memory.write8(kKeyboardStatus3, status | status3::kPauseSequence);
    return;
  }
  // These bytes are dropped without touching the prefix state, so a pending E0 waits for the next
  // real code.
  if (code == 0 || code == kAcknowledge || code == kResend || code == kOverrun) return;
  bool extended = status & status3::kAfterE0;
  setBits(status, status3::kAfterE0, false);
  std::uint8_t scanCode = code & 0x7F;
  bool make = !(code & scan::kBreakBit);
  if (status & status3::kPauseSequence) {
    // Pause sends E1 1D 45 E1 9D C5: swallow it up to each Num Lock code.
    if (scanCode == scan::kNumLock) setBits(status, status3::kPauseSequence, false);
    memory.write8(kKeyboardStatus3, status);
    return;
  }
  std::uint8_t flags = memory.read8(bda::kShiftFlags);
  std::uint8_t flags2 = memory.read8(bda::kShiftFlags2);
  // Toggles the lock only on a press while its held bit is clear, so typematic repeats of a held
  // key do not toggle it again.
  auto toggleLock = [&](std::uint8_t flag, std::uint8_t heldBit) {
    if (make && !(flags2 & heldBit)) flags ^= flag;
    setBits(flags2, heldBit, make);
  };
  // Taken from the shift state before this code changes it.
  bool shifted = flags & (shiftFlag::kLeftShift | shiftFlag::kRightShift);
  bool storeable = false;
  switch (scanCode) {
    case scan::kLeftShift:
    case scan::kRightShift:
      // E0 2A / E0 36 are the keyboard's own fake shifts around grey keys: ignored.
      if (!extended) setBits(flags, scanCode == scan::kLeftShift ? shiftFlag::kLeftShift : shiftFlag::kRightShift, make);
      break;
    case scan::kCtrl:
      if (extended) setBits(status, status3::kRightCtrl, make);
      else setBits(flags2, held::kLeftCtrl, make);
      // The combined Ctrl flag stays set while either side is held, so releasing right Ctrl with
      // left Ctrl down keeps it set.
      setBits(flags, shiftFlag::kCtrl, (status & status3::kRightCtrl) || (flags2 & held::kLeftCtrl));
      break;
    case scan::kAlt:
      if (extended) setBits(status, status3::kRightAlt, make);
      else setBits(flags2, held::kLeftAlt, make);
      setBits(flags, shiftFlag::kAlt, (status & status3::kRightAlt) || (flags2 & held::kLeftAlt));
      break;
    case scan::kCapsLock:
      toggleLock(shiftFlag::kCapsLock, held::kCapsLock);
      break;
    case scan::kNumLock:
      if (!extended) toggleLock(shiftFlag::kNumLock, held::kNumLock);
      break;
    case scan::kScrollLock:
      // A press with the E0 prefix or with Ctrl held becomes Ctrl-Break; the state goes back to
      // memory first because ctrlBreak runs int 1Bh, and no key is stored.
      if (make && (extended || (flags & shiftFlag::kCtrl))) {
        memory.write8(bda::kShiftFlags, flags);
        memory.write8(bda::kShiftFlags2, flags2);
        memory.write8(kKeyboardStatus3, status);
        ctrlBreak();
        return;
      }
      toggleLock(shiftFlag::kScrollLock, held::kScrollLock);
      break;
    case scan::kInsert:
      // The keypad's Ins types a 0 while Num Lock (and no Shift) makes it a digit key.
      if (extended || !(shifted != ((flags & shiftFlag::kNumLock) != 0))) toggleLock(shiftFlag::kInsert, held::kInsert);
      storeable = make;
      break;
    default:
      // Modifier and lock keys leave storeable false and never reach the buffer; other keys are
      // stored on a press and never on a release.
      storeable = make;
      break;
  }
  // All three state bytes are written back even when nothing is stored.
  memory.write8(bda::kShiftFlags, flags);
  memory.write8(bda::kShiftFlags2, flags2);
  memory.write8(kKeyboardStatus3, status);
  if (!storeable) return;
  // translateKey may yield no key, and storeKey's result is ignored, so a key that meets a full
  // buffer is dropped.
  if (auto key = translateKey(scanCode, extended, flags)) storeKey(*key);
}

}  // namespace pc
