// The DOS kernel of the virtual PC: int 21h with files, directory search, memory blocks,
// programs and their PSPs, plus the default int 28h, 29h and 2Fh handlers.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/dos/character_device.h"
#include "pc/dos/console_io.h"
#include "pc/dos/file_table.h"
#include "pc/dos/memory_arena.h"
#include "pc/dos/paths.h"
#include "pc/dos_calls.h"
#include "pc/machine.h"
#include "pc/program.h"

namespace pc {

struct DosOptions {
  std::string hostRoot = "/";                   // what drive C:\ is on the host
  std::optional<std::string> currentDirectory;  // host path; the host's current directory by default
};

// Fixed places of DOS in low memory.
namespace doslayout {
inline constexpr std::uint16_t kDataSegment = 0x0080;    // list of lists, swappable data area
inline constexpr std::uint16_t kListOfLists = 0x0026;    // the word before it: first MCB
inline constexpr std::uint16_t kSwappableArea = 0x0200;  // critical-error flag, then InDOS
inline constexpr std::uint16_t kSwapAlwaysSize = 0x20;
inline constexpr std::uint16_t kSwapInDosSize = 0x80;
inline constexpr std::uint16_t kSystemPsp = 0x0180;      // the system's own process (owns the console handles)
inline constexpr std::uint16_t kFirstMcb = 0x0400;       // conventional memory for programs starts here
}  // namespace doslayout

class DosKernel final : public Component {
 public:
  DosKernel(Machine& machine, DosOptions options);
  ~DosKernel() override;

  // Runs `program` from the machine's program registry with `args` (args[0] is replaced by
  // the program's full DOS path) as a child of the current program. Used by function 4Bh and
  // by the boot code.
  struct ExecResult {
    std::uint16_t error = 0;  // DOS error when the program could not start
    int exitCode = 0;
    bool stayedResident = false;
  };
  ExecResult execute(const std::string& program, std::vector<std::string> args);

  // Installs a character device (found by name in every directory).
  void addDevice(std::unique_ptr<dos::CharacterDevice> device);
  // Called after every program has ended (the host leaves a full-screen view then).
  void onProgramEnd(std::function<void()> listener) { programEndListeners_.push_back(std::move(listener)); }
  // Runs `action` when the program running now ends, unless it stays resident: what a library
  // registers to give back vectors and hardware the program may forget. Actions run last
  // registered first, before the program's memory is freed; the id cancels one.
  std::uint32_t atProgramExit(std::function<void()> action);
  void cancelAtProgramExit(std::uint32_t id);

  dos::MemoryArena& memoryArena() { return arena_; }
  const dos::MemoryArena& memoryArena() const { return arena_; }
  std::uint16_t currentPsp() const { return currentPsp_; }
  const dos::PathComponents& currentDirectory() const { return currentDirectory_; }
  const std::string& hostRoot() const { return options_.hostRoot; }
  // The host file a DOS path names (empty when its directory does not exist).
  std::string hostPathOf(const std::string& dosPath) const;
  // Words of a DOS command tail: blanks separate, double quotes group.
  static std::vector<std::string> splitCommandTail(const std::string& tail);

 private:
  struct Search {
    std::vector<dos::FindResult> entries;
    std::size_t next = 0;
  };
  struct Resident {
    std::uint16_t psp = 0;
    std::unique_ptr<Program> program;
  };

  void int21(Registers& r);
  void dispatch(Registers& r);
  void fail(Registers& r, std::uint16_t error);
  void succeed(Registers& r) { r.setCarry(false); }

  // Parts of int 21h, one file each.
  void consoleFunction(Registers& r);
  void fileFunction(Registers& r);
  void ioctlFunction(Registers& r);
  void directoryFunction(Registers& r);
  void searchFunction(Registers& r);
  void memoryFunction(Registers& r);
  void processFunction(Registers& r);
  void systemFunction(Registers& r);

  // Files.
  dos::CharacterDevice* deviceNamed(const dos::PathComponents& components) const;
  std::optional<dos::PathComponents> parse(const char* text, Registers& r);
  void openFile(Registers& r, bool create, bool createNew);
  // Directory search.
  void findFirst(Registers& r);
  void findNext(Registers& r);
  void findNextIn(Registers& r, std::uint32_t searchId);
  void storeFound(const dos::FindResult& found, std::uint32_t searchId);
  std::uint32_t searchIdOfTransferArea() const;
  // Programs.
  std::uint16_t createPsp(std::uint16_t segment, std::uint16_t paragraphs, const std::vector<std::string>& args);
  void keepResident(Registers& r);
  void exec(Registers& r);

  std::uint8_t& inDos();
  std::uint8_t& criticalErrorFlag();
  enum class CriticalAction : std::uint8_t { ignore, retry, fail };
  CriticalAction criticalError(std::uint16_t errorCode, bool writing, int& retries);

  Machine& machine_;
  DosOptions options_;
  dos::MemoryArena arena_;
  dos::FileTable files_;
  dos::DosConsole console_;
  std::vector<std::unique_ptr<dos::CharacterDevice>> devices_;
  dos::PathComponents currentDirectory_;

  std::uint16_t currentPsp_ = doslayout::kSystemPsp;
  dos::TransferArea transferArea_{};
  std::map<std::uint32_t, Search> searches_;
  std::uint32_t nextSearchId_ = 1;
  bool breakChecking_ = false;
  dos::ExtendedError lastError_{};
  std::uint16_t returnCode_ = 0;
  // Programs that called keep-resident while running (by PSP), and their exit codes.
  std::map<std::uint16_t, std::uint8_t> keepResidentRequests_;
  std::vector<Resident> residents_;
  std::vector<std::function<void()>> programEndListeners_;
  struct ExitAction {
    std::uint32_t id = 0;
    std::uint16_t psp = 0;
    std::function<void()> action;
  };
  void runExitActions(std::uint16_t psp);
  std::vector<ExitAction> exitActions_;
  std::uint32_t nextExitActionId_ = 1;
  std::vector<FarPtr> handlers_;
};

// Installs DOS on `machine` (int 21h, 28h, 29h, 2Fh; the memory chain; NUL and CON).
DosKernel& installDos(Machine& machine, DosOptions options = {});

}  // namespace pc
