// DOS start-up, the int 21h dispatcher, and the small system functions (version, vectors,
// flags, break state, extended error, date and time).
#include "pc/dos/kernel.h"

#include <ctime>
#include <filesystem>
#include <system_error>

#include "pc/console/console.h"
#include "pc/dpmi/dpmi_host.h"

namespace pc {

namespace {

// Function 30h reports these as AL=6, AH=22, which gives AX 0x1606.
constexpr std::uint8_t kVersionMajor = 6;
constexpr std::uint8_t kVersionMinor = 22;

// One KB is 64 paragraphs of 16 bytes; for example, 640 KB gives 40960 = 0xA000.
std::uint16_t paragraphsOfKb(std::uint32_t kb) { return static_cast<std::uint16_t>(kb * 64); }

// Error class, suggested action and locus for function 59h.
std::uint16_t errorClassAndAction(std::uint16_t error) {
  // The high byte is the error class and the low byte the suggested action; function 59h hands
  // this word back in BX.
  switch (error) {
    case dos::kFileNotFound:
    case dos::kPathNotFound:
    case dos::kNoMoreFiles: return 0x0803;  // not found, ask the user
    case dos::kAccessDenied: return 0x0303;  // authorisation
    case dos::kInsufficientMemory: return 0x0105;  // out of resource, abort
    case dos::kTooManyOpenFiles: return 0x0104;
    default: return 0x0704;  // application error, abort
  }
}

}  // namespace

// The arena's conventional memory is capped at 0xA000 paragraphs (640 KB), and upper memory at 192
// KB, which is 12288 paragraphs.
DosKernel::DosKernel(Machine& machine, DosOptions options)
    : machine_(machine),
      options_(std::move(options)),
      arena_(machine.memory(), doslayout::kFirstMcb,
             static_cast<std::uint16_t>(paragraphsOfKb(machine.settings().conventionalKb) > 0xA000 ? 0xA000 : paragraphsOfKb(machine.settings().conventionalKb)),
             paragraphsOfKb(machine.settings().upperKb > 192 ? 192 : machine.settings().upperKb)),
      console_(machine, [this] { return currentPsp_; }) {
  AddressSpace& mem = machine.memory();
  std::uint32_t data = std::uint32_t{doslayout::kDataSegment} << 4;
  // The word just below the list of lists holds the segment of the first MCB, where a walk of the
  // memory chain starts.
  mem.write16(data + doslayout::kListOfLists - 2, doslayout::kFirstMcb);
  // The BIOS memory size is filled in only when nothing has set it already.
  if (mem.read16(bda::kMemorySizeKb) == 0) mem.write16(bda::kMemorySizeKb, static_cast<std::uint16_t>(machine.settings().conventionalKb));

  // The system's process: owns the standard handles every program inherits.
  files_.createTable(doslayout::kSystemPsp);
  // CON is pushed last, so `devices_.back()` on the next line is CON.
  devices_.push_back(std::make_unique<dos::NullDevice>());
  devices_.push_back(std::make_unique<dos::ConsoleDevice>(console_));
  dos::CharacterDevice* con = devices_.back().get();
  // Handle 0 is added to an empty table, then duplicated twice into handles 1 and 2. All three
  // share one system entry with three references, and programs inherit them from this table.
  for (int handle = 0; handle < 3; ++handle) {
    dos::OpenFile f;
    f.device = con;
    f.access = 2;
    if (handle == 0) {
      files_.add(doslayout::kSystemPsp, f);
    } else {
      files_.duplicate(doslayout::kSystemPsp, 0);
    }
  }
  std::uint32_t psp = std::uint32_t{doslayout::kSystemPsp} << 4;
  // The PSP starts with the bytes CD 20, an int 20h instruction. Offset 16h, the parent PSP,
  // points back at itself.
  mem.write8(psp, 0xCD);
  mem.write8(psp + 1, 0x20);
  mem.write16(psp + 0x16, doslayout::kSystemPsp);
  transferArea_.address = FarPtr{doslayout::kSystemPsp, 0x80};

  std::string hostCwd = options_.currentDirectory.value_or("");
  if (hostCwd.empty()) {
    std::error_code ec;
    hostCwd = std::filesystem::current_path(ec).string();
  }
  // When the host directory gives no components under hostRoot, the current directory keeps its
  // default.
  if (auto components = dos::componentsOfHostPath(options_.hostRoot, hostCwd)) currentDirectory_ = *components;

  if (auto* programConsole = machine.find<Console>()) programConsole->setProgramSource([this] { return currentPsp_; });

  // Each handler's address is kept so that the destructor can release it.
  auto hook = [&](std::uint8_t vector, InterruptHandler handler) {
    FarPtr address = machine.registerHandler(std::move(handler));
    handlers_.push_back(address);
    machine.setVector(vector, address);
  };
  hook(0x21, [this](Registers& r) { int21(r); });
  hook(0x20, [](Registers&) {});
  // DOS calls int 28h while it waits for a key; nobody hooked it, so it returns at once (the
  // wait itself idles after the call).
  hook(0x28, [](Registers&) {});
  hook(0x29, [&machine](Registers& r) { dos::DosConsole::outputCharacter(machine, r.al()); });
  hook(0x2F, [](Registers&) {});  // no multiplex service answers: registers come back unchanged
  hook(0x23, [](Registers&) {});  // Ctrl-C: the interrupted call starts again
  // AL=3 tells the caller of the critical-error handler to fail the call.
  hook(0x24, [](Registers& r) { r.setAl(3); });  // critical error: fail the call
}

DosKernel::~DosKernel() {
  for (FarPtr address : handlers_) machine_.releaseHandler(address);
}

// The InDOS byte is at offset 1 of the swappable area, just after the critical-error flag.
// Function 34h hands out the address of this byte.
std::uint8_t& DosKernel::inDos() {
  return *machine_.memory().data((std::uint32_t{doslayout::kDataSegment} << 4) + doslayout::kSwappableArea + 1);
}

std::uint8_t& DosKernel::criticalErrorFlag() {
  return *machine_.memory().data((std::uint32_t{doslayout::kDataSegment} << 4) + doslayout::kSwappableArea);
}

// Each failure replaces the whole extended-error record that function 59h returns. The locus in CH
// is always 2.
void DosKernel::fail(Registers& r, std::uint16_t error) {
  r.ax = error;
  r.setCarry(true);
  lastError_ = dos::ExtendedError{};
  lastError_.words[0] = error;
  lastError_.words[1] = errorClassAndAction(error);
  lastError_.words[2] = 0x0200;  // locus: block device
}

// The six functions left out of the InDOS count are the ones a resident program calls while DOS is
// busy. The guard on the decrement keeps the byte from wrapping to 255 if something zeroed it
// during the call.
void DosKernel::int21(Registers& r) {
  std::uint8_t function = r.ah();
  // DOS runs with interrupts enabled, and counts itself busy except in the few calls that
  // resident programs make while DOS may be busy.
  machine_.sti();
  bool counts = function != 0x33 && function != 0x50 && function != 0x51 && function != 0x62 && function != 0x59 && function != 0x5D;
  if (counts) ++inDos();
  dispatch(r);
  if (counts && inDos() > 0) --inDos();
}

// Anything not listed goes to `systemFunction`, which fails unknown functions with
// kInvalidFunction.
void DosKernel::dispatch(Registers& r) {
  switch (r.ah()) {
    case 0x01: case 0x02: case 0x06: case 0x07: case 0x08: case 0x09: case 0x0A: case 0x0B: case 0x0C:
      consoleFunction(r);
      break;
    case 0x3C: case 0x3D: case 0x3E: case 0x3F: case 0x40: case 0x41: case 0x42: case 0x45: case 0x46:
    case 0x57: case 0x5B:
      fileFunction(r);
      break;
    case 0x44:
      ioctlFunction(r);
      break;
    case 0x0E: case 0x19: case 0x36: case 0x39: case 0x3A: case 0x3B: case 0x43: case 0x47: case 0x56: case 0x60:
      directoryFunction(r);
      break;
    case 0x1A: case 0x2F: case 0x4E: case 0x4F:
      searchFunction(r);
      break;
    case 0x48: case 0x49: case 0x4A: case 0x58:
      memoryFunction(r);
      break;
    case 0x31: case 0x4B: case 0x4D: case 0x50: case 0x51: case 0x62:
      processFunction(r);
      break;
    default:
      systemFunction(r);
      break;
  }
}

void DosKernel::systemFunction(Registers& r) {
  AddressSpace& mem = machine_.memory();
  switch (r.ah()) {
    case 0x25:
      machine_.setVector(r.al(), FarPtr{r.ds, r.dx});
      return;
    case 0x35: {
      FarPtr v = machine_.vector(r.al());
      r.es = v.segment;
      r.bx = v.offset;
      return;
    }
    case 0x30:
      r.ax = static_cast<std::uint16_t>((kVersionMinor << 8) | kVersionMajor);
      r.bx = 0xFF00;  // OEM: Microsoft
      r.cx = 0;
      return;
    // AL 0, 1 and 2 get, set and exchange the break-checking flag through DL. 05h reports boot
    // drive 3 (C:), and 06h the true version. Any other subfunction returns AL=FF.
    case 0x33:
      switch (r.al()) {
        case 0x00: r.setDl(breakChecking_ ? 1 : 0); return;
        case 0x01: breakChecking_ = r.dl() != 0; return;
        case 0x02: {
          bool old = breakChecking_;
          breakChecking_ = r.dl() != 0;
          r.setDl(old ? 1 : 0);
          return;
        }
        case 0x05: r.setDl(3); return;  // booted from C:
        case 0x06:
          r.bx = static_cast<std::uint16_t>((kVersionMinor << 8) | kVersionMajor);
          r.dx = 0x1000;  // DOS in the high memory area
          return;
        default: r.setAl(0xFF); return;
      }
    // ES:BX points at the InDOS byte: 0080h:0201h.
    case 0x34:
      r.es = doslayout::kDataSegment;
      r.bx = doslayout::kSwappableArea + 1;
      return;
    case 0x52:
      r.es = doslayout::kDataSegment;
      r.bx = doslayout::kListOfLists;
      return;
    case 0x59:
      r.ax = lastError_.words[0];
      r.bx = lastError_.words[1];
      r.cx = lastError_.words[2];
      r.dx = lastError_.words[3];
      r.si = lastError_.words[4];
      r.di = lastError_.words[5];
      r.ds = lastError_.words[6];
      r.es = lastError_.words[7];
      return;
    // 5D06h gives the swappable area's address with its two sizes. 5D0Ah loads the error record
    // from a host buffer or from 11 words at DS:DX.
    case 0x5D:
      if (r.al() == 0x06) {
        r.ds = doslayout::kDataSegment;
        r.si = doslayout::kSwappableArea;
        r.cx = doslayout::kSwapInDosSize;
        r.dx = doslayout::kSwapAlwaysSize;
        succeed(r);
        return;
      }
      if (r.al() == 0x0A) {
        if (r.buffer) {
          std::memcpy(lastError_.words, r.buffer, sizeof(lastError_.words));
        } else {
          std::uint32_t at = FarPtr{r.ds, r.dx}.linear();
          for (int i = 0; i < 11; ++i) lastError_.words[i] = mem.read16(at + 2u * i);
        }
        succeed(r);
        return;
      }
      fail(r, dos::kInvalidFunction);
      return;
    case 0x2A:
    case 0x2C: {
      // The host's wall clock is moved on by the seconds the machine has counted. The hundredths
      // for 2Ch come from the remaining ticks: half a second's ticks gives 50.
      std::time_t now = std::time(nullptr) + static_cast<std::time_t>(machine_.now() / kTicksPerSecond);
      std::tm local{};
      localtime_r(&now, &local);
      if (r.ah() == 0x2A) {
        // DH is the month, 1–12. AL is tm_wday, so 0 is Sunday.
        r.cx = static_cast<std::uint16_t>(local.tm_year + 1900);
        r.setDh(static_cast<std::uint8_t>(local.tm_mon + 1));
        r.setDl(static_cast<std::uint8_t>(local.tm_mday));
        r.setAl(static_cast<std::uint8_t>(local.tm_wday));
      } else {
        r.setCh(static_cast<std::uint8_t>(local.tm_hour));
        r.setCl(static_cast<std::uint8_t>(local.tm_min));
        r.setDh(static_cast<std::uint8_t>(local.tm_sec));
        r.setDl(static_cast<std::uint8_t>((machine_.now() % kTicksPerSecond) * 100 / kTicksPerSecond));
      }
      return;
    }
    case 0x2B:
    case 0x2D:
      // AL=FF reports the date or time as not set.
      r.setAl(0xFF);  // the host's clock is not ours to set
      return;
    default:
      fail(r, dos::kInvalidFunction);
      return;
  }
}

void DosKernel::consoleFunction(Registers& r) {
  switch (r.ah()) {
    case 0x01: {
      // A zero, the first byte of an extended key, is not echoed; the next call returns the scan
      // code.
      std::uint8_t c = console_.read(true);
      if (c) console_.write(std::string_view(reinterpret_cast<const char*>(&c), 1));
      r.setAl(c);
      return;
    }
    case 0x02: {
      char c = static_cast<char>(r.dl());
      console_.write(std::string_view(&c, 1));
      r.setAl(r.dl());
      return;
    }
    // With DL=FF this is input: ZF set and AL=0 when no key waits. Any other DL is written out as
    // a character.
    case 0x06:
      if (r.dl() != 0xFF) {
        char c = static_cast<char>(r.dl());
        console_.write(std::string_view(&c, 1));
        return;
      }
      if (!console_.keyWaiting()) {
        r.setZero(true);
        r.setAl(0);
        return;
      }
      r.setZero(false);
      r.setAl(console_.read(false));
      return;
    case 0x07:
      r.setAl(console_.read(false));
      return;
    case 0x08:
      r.setAl(console_.read(true));
      return;
    case 0x09: {
      // The text ends at '$' (host string in `text`, or DS:DX in memory).
      std::string out;
      // Output stops at '$' or at 0xFFFF characters, so a string with no '$' still ends. AL holds
      // '$' afterwards.
      if (r.text) {
        for (const char* p = r.text; *p && *p != '$' && out.size() < 0xFFFF; ++p) out.push_back(*p);
      } else {
        std::uint32_t at = FarPtr{r.ds, r.dx}.linear();
        for (std::uint32_t i = 0; i < 0xFFFF; ++i) {
          char c = static_cast<char>(machine_.memory().read8(at + i));
          if (c == '$') break;
          out.push_back(c);
        }
      }
      console_.write(out);
      r.setAl('$');
      return;
    }
    // Byte 0 counts the Enter, so a maximum of 10 allows 9 characters. Their count goes in byte 1,
    // the characters from byte 2, and CR at 2 plus the count. A maximum of 0 reads nothing and
    // leaves the buffer untouched.
    case 0x0A: {
      // Buffer: maximum (including Enter), count read, characters, Enter.
      auto* buffer = static_cast<std::uint8_t*>(r.buffer);
      std::uint32_t at = FarPtr{r.ds, r.dx}.linear();
      std::uint8_t max = buffer ? buffer[0] : machine_.memory().read8(at);
      if (max == 0) return;
      std::string line = console_.readLine(max - 1u);
      auto put = [&](std::size_t i, std::uint8_t v) {
        if (buffer) buffer[i] = v;
        else machine_.memory().write8(static_cast<std::uint32_t>(at + i), v);
      };
      put(1, static_cast<std::uint8_t>(line.size()));
      for (std::size_t i = 0; i < line.size(); ++i) put(2 + i, static_cast<std::uint8_t>(line[i]));
      put(2 + line.size(), '\r');
      return;
    }
    case 0x0B:
      r.setAl(console_.keyWaiting() ? 0xFF : 0x00);
      return;
    // AH is set to the function in AL so that the recursive call runs that input function after
    // the flush. Any other AL only flushes.
    case 0x0C: {
      while (console_.keyWaiting()) console_.read(false);
      std::uint8_t next = r.al();
      if (next == 0x01 || next == 0x06 || next == 0x07 || next == 0x08 || next == 0x0A) {
        r.setAh(next);
        consoleFunction(r);
      }
      return;
    }
  }
}

// DOS is added before the DPMI host, so DOS's handlers are already in place when the DPMI host
// hooks the multiplex interrupt.
DosKernel& installDos(Machine& machine, DosOptions options) {
  DosKernel& dos = machine.add(std::make_unique<DosKernel>(machine, std::move(options)));
  // The DPMI host its configuration loads, hooked on the multiplex interrupt after DOS.
  installDpmiHost(machine);
  return dos;
}

}  // namespace pc
