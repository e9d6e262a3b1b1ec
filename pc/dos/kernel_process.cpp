// Programs on DOS: execution through the program registry (4Bh), PSPs (50h, 51h, 62h),
// return codes (4Dh) and keep resident (31h).
#include <exception>

#include "pc/console/console.h"
#include "pc/dos/kernel.h"

namespace pc {

namespace {

// The PSP takes 10h paragraphs (256 bytes) in front of the program's own memory.
constexpr std::uint16_t kPspParagraphs = 0x10;
// A keep-resident request never shrinks a block below 6 paragraphs.
constexpr std::uint16_t kMinimumResidentParagraphs = 6;
// These values become the high byte of the return code that 4Dh reports.
constexpr std::uint8_t kEndedNormally = 0;
constexpr std::uint8_t kStayedResident = 3;

// Joins args[1..] into a DOS command tail: each word gets a leading space and is quoted when it
// holds a space or tab. Example: A.EXE, x, a b gives a leading space, then x "a b".
std::string commandTailOf(const std::vector<std::string>& args) {
  std::string tail;
  for (std::size_t i = 1; i < args.size(); ++i) {
    bool quote = args[i].find_first_of(" \t") != std::string::npos;
    tail += quote ? " \"" + args[i] + "\"" : " " + args[i];
  }
  return tail;
}

}  // namespace

// Quotes toggle quoting and are dropped. Spaces, tabs, CR and LF split words only outside quotes.
// Example: x "a b" followed by CR gives the words x and a b, and a lone "" gives one empty word.
std::vector<std::string> DosKernel::splitCommandTail(const std::string& tail) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (char c : tail) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word.push_back(c);
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

std::uint16_t DosKernel::createPsp(std::uint16_t segment, std::uint16_t paragraphs, const std::vector<std::string>& args) {
  AddressSpace& mem = machine_.memory();
  std::uint32_t at = std::uint32_t{segment} << 4;
  // All 256 bytes are cleared first, so every field not written below reads as zero.
  for (std::uint32_t i = 0; i < 0x100; ++i) mem.write8(at + i, 0);
  mem.write8(at, 0xCD);  // int 20h
  mem.write8(at + 1, 0x20);
  // Offset 2 holds the first segment past the block: segment plus paragraphs.
  mem.write16(at + 2, static_cast<std::uint16_t>(segment + paragraphs));
  for (int i = 0; i < 3; ++i) {  // the terminate, Ctrl-C and critical-error vectors DOS restores at the end
    FarPtr v = machine_.vector(static_cast<std::uint8_t>(0x22 + i));
    mem.write16(at + 0x0A + 4u * i, v.offset);
    mem.write16(at + 0x0C + 4u * i, v.segment);
  }
  // The parent is whatever PSP is current, so this must run before currentPsp_ switches to the
  // child.
  mem.write16(at + 0x16, currentPsp_);
  // The handle table at 18h starts with every entry closed. Offset 32h holds its size, and 34h:36h
  // its far address, which is this PSP at offset 18h.
  for (std::uint32_t i = 0; i < dos::FileTable::kHandlesPerProgram; ++i) mem.write8(at + 0x18 + i, dos::FileTable::kClosed);
  mem.write16(at + 0x32, dos::FileTable::kHandlesPerProgram);
  mem.write16(at + 0x34, 0x18);
  mem.write16(at + 0x36, segment);
  mem.write8(at + 0x50, 0xCD);  // int 21h; retf
  mem.write8(at + 0x51, 0x21);
  mem.write8(at + 0x52, 0xCB);
  // The tail is cut to 126 characters so the length byte at 80h, the text and the closing CR fit
  // within the PSP's last 128 bytes; the CR is not counted in the length.
  std::string tail = commandTailOf(args).substr(0, 126);
  mem.write8(at + 0x80, static_cast<std::uint8_t>(tail.size()));
  for (std::size_t i = 0; i < tail.size(); ++i) mem.write8(static_cast<std::uint32_t>(at + 0x81 + i), static_cast<std::uint8_t>(tail[i]));
  mem.write8(static_cast<std::uint32_t>(at + 0x81 + tail.size()), 0x0D);
  return segment;
}

DosKernel::ExecResult DosKernel::execute(const std::string& program, std::vector<std::string> args) {
  // The registry builds a native Program by name, and an unknown name is reported as file not
  // found.
  std::unique_ptr<Program> code = programRegistry(machine_).create(program);
  if (!code) return {dos::kFileNotFound, 0, false};

  // args[0] becomes the program's full DOS path.
  std::string path = args.empty() || args[0].empty() ? program : args[0];
  dos::ParsedPath parsed = dos::parsePath(path, currentDirectory_);
  if (parsed.error || parsed.components.empty()) return {dos::kFileNotFound, 0, false};
  // A final component without an extension gets .EXE, so RUN becomes RUN.EXE in args[0].
  if (parsed.components.back().find('.') == std::string::npos) parsed.components.back() += ".EXE";
  if (args.empty()) args.emplace_back();
  args[0] = dos::fullDosPath(parsed.components);

  // The block holds the PSP plus the paragraphs the program asks for, capped at FFFFh.
  std::uint16_t paragraphs = static_cast<std::uint16_t>(std::min<std::uint32_t>(0xFFFF, kPspParagraphs + std::uint32_t{code->memoryParagraphs()}));
  dos::ArenaResult block = arena_.allocate(paragraphs, dos::MemoryArena::kOwnerDos);
  if (block.error) return {block.error, 0, false};
  std::uint16_t psp = block.segment;
  // The block is allocated as DOS's and then handed to the new PSP, so it owns itself and
  // freeOwnedBy(psp) frees it when the program ends.
  arena_.setOwner(psp, psp);
  std::string base = parsed.components.back().substr(0, parsed.components.back().find('.'));
  // The MCB name is the file name without its extension, at most 8 characters, upper-cased.
  arena_.setName(psp, dos::upperCase(base.substr(0, 8)));
  createPsp(psp, paragraphs, args);
  // Handles pass from the parent, which is still currentPsp_ at this point, to the child.
  files_.inherit(currentPsp_, psp);

  // The parent's PSP, transfer area and InDOS count are saved here and restored after the run, so
  // nested execs unwind in order.
  std::uint16_t parent = currentPsp_;
  dos::TransferArea parentArea = transferArea_;
  std::uint8_t parentInDos = inDos();
  currentPsp_ = psp;
  // The child's default transfer area is PSP:0080h, which overlaps its command tail.
  transferArea_ = dos::TransferArea{FarPtr{psp, 0x80}, nullptr};
  inDos() = 0;  // the program runs outside DOS

  int exitCode = 0;
  try {
    // An exception from the program is caught, shown on the console, and turned into exit code
    // 255.
    exitCode = code->run(machine_, args);
  } catch (const std::exception& e) {
    console_.write(std::string("\r\nProgram failed: ") + e.what() + "\r\n");
    exitCode = 255;
  }

  std::uint8_t endedAs = kEndedNormally;
  // A 31h call made during the run leaves a request under this PSP. The memory, handles and
  // Program object then stay alive in residents_, and the AL given to 31h becomes the exit code.
  auto request = keepResidentRequests_.find(psp);
  if (request != keepResidentRequests_.end()) {
    endedAs = kStayedResident;
    exitCode = request->second;
    keepResidentRequests_.erase(request);
    residents_.push_back(Resident{psp, std::move(code)});
  } else {
    // Otherwise, exit actions run first, while the program's memory and handles still exist; then
    // its blocks and handles are released.
    runExitActions(psp);
    arena_.freeOwnedBy(psp);
    files_.closeAll(psp);
    console_.forgetProgram(psp);
    if (auto* programConsole = machine_.find<Console>()) programConsole->forgetProgram(psp);
  }
  AddressSpace& mem = machine_.memory();
  std::uint32_t at = std::uint32_t{psp} << 4;
  // Vectors 22h-24h are restored from the PSP copies, offset at 0Ah and segment at 0Ch in each
  // 4-byte slot; resident programs get this too.
  for (int i = 0; i < 3; ++i)
    machine_.setVector(static_cast<std::uint8_t>(0x22 + i), FarPtr{mem.read16(at + 0x0C + 4u * i), mem.read16(at + 0x0A + 4u * i)});
  currentPsp_ = parent;
  transferArea_ = parentArea;
  inDos() = parentInDos;
  // Example: keeping resident with AL=5 gives 0305h, and a normal exit with code 1 gives 0001h;
  // only the low byte of exitCode is kept.
  returnCode_ = static_cast<std::uint16_t>((endedAs << 8) | (exitCode & 0xFF));
  // Listeners run after the parent's state is back in place.
  for (auto& listener : programEndListeners_) listener();
  return {0, exitCode & 0xFF, endedAs == kStayedResident};
}

std::uint32_t DosKernel::atProgramExit(std::function<void()> action) {
  // An action belongs to the PSP that is current when it is registered, and runs when that program
  // ends; the returned id lets a caller cancel it.
  const std::uint32_t id = nextExitActionId_++;
  exitActions_.push_back(ExitAction{id, currentPsp_, std::move(action)});
  return id;
}

void DosKernel::cancelAtProgramExit(std::uint32_t id) {
  // An unknown id removes nothing.
  std::erase_if(exitActions_, [id](const ExitAction& a) { return a.id == id; });
}

void DosKernel::runExitActions(std::uint16_t psp) {
  // Taken out first: an action may cancel others or register new ones.
  std::vector<ExitAction> due;
  for (auto it = exitActions_.begin(); it != exitActions_.end();) {
    if (it->psp == psp) {
      due.push_back(std::move(*it));
      it = exitActions_.erase(it);
    } else {
      ++it;
    }
  }
  // Actions run in reverse registration order, the latest first.
  for (auto it = due.rbegin(); it != due.rend(); ++it) it->action();
}

void DosKernel::keepResident(Registers& r) {
  // The system PSP has no program that could be kept resident.
  if (currentPsp_ == doslayout::kSystemPsp) return fail(r, dos::kInvalidFunction);
  // DX is the number of paragraphs to keep, raised to at least 6.
  std::uint16_t paragraphs = r.dx < kMinimumResidentParagraphs ? kMinimumResidentParagraphs : r.dx;
  arena_.resize(currentPsp_, paragraphs);  // a block that cannot grow stays as it is
  // The request only takes effect when execute finds it after the program returns.
  keepResidentRequests_[currentPsp_] = r.al();
  succeed(r);
}

void DosKernel::exec(Registers& r) {
  // Only subfunction 00h, load and execute, is supported.
  if (r.al() != 0x00) return fail(r, dos::kInvalidFunction);
  if (!r.text) return fail(r, dos::kFileNotFound);
  const auto* parameters = static_cast<const dos::ExecParameters*>(r.buffer);
  std::vector<std::string> args{r.text};
  if (parameters) {
    // ExecParameters may carry ready-made words, which skip tail splitting and keep spaces inside
    // words.
    std::vector<std::string> words = parameters->words ? *parameters->words : splitCommandTail(parameters->commandTail);
    args.insert(args.end(), words.begin(), words.end());
  }
  // On success AX is 0; the child's exit code is read later through 4Dh.
  ExecResult result = execute(r.text, std::move(args));
  if (result.error) return fail(r, result.error);
  r.ax = 0;
  succeed(r);
}

void DosKernel::processFunction(Registers& r) {
  switch (r.ah()) {
    case 0x31: return keepResident(r);
    case 0x4B: return exec(r);
    case 0x4D:
      r.ax = returnCode_;
      return succeed(r);
    case 0x50:
      // 50h, 51h and 62h set or read the current PSP in BX and return without calling succeed or
      // fail.
      currentPsp_ = r.bx;
      return;
    case 0x51:
    case 0x62:
      r.bx = currentPsp_;
      return;
  }
}

}  // namespace pc
