// DOS file access for the readers; reads go in pieces of at most 32 KB, as DOS counts in 16 bits.
#include "sorvante/readers/module_file.h"

#include <algorithm>

#include "pc/dos_calls.h"

namespace sorvante {

namespace {
// 32768 bytes, which fits the 16-bit count DOS reads take.
constexpr std::uint32_t kPieceBytes = 0x8000;
}

ModuleFile::ModuleFile(pc::Machine& machine, const std::string& dosPath) : machine_(machine) {
  if (dosPath.empty()) return;
  pc::dos::Result opened = pc::dos::open(machine, dosPath, pc::dos::OpenMode::read);
  if (!opened.ok()) return;
  handle_ = opened.value;
  open_ = true;
  std::uint32_t end = 0;
  // When the seek to the end fails the length stays 0; either way the file is rewound before the
  // first read.
  if (pc::dos::seek(machine, handle_, 0, pc::dos::SeekOrigin::end, &end).ok()) length_ = end;
  pc::dos::seek(machine, handle_, 0, pc::dos::SeekOrigin::start);
}

ModuleFile::~ModuleFile() {
  if (open_) pc::dos::close(machine_, handle_);
}

std::uint32_t ModuleFile::readSome(std::span<std::uint8_t> bytes) {
  if (!open_) return 0;
  std::uint32_t done = 0;
  while (done < bytes.size()) {
    // The request is split into pieces; 70000 bytes go as 32768, 32768 and 4464.
    auto piece = static_cast<std::uint16_t>(std::min<std::size_t>(kPieceBytes, bytes.size() - done));
    pc::dos::Result got = pc::dos::read(machine_, handle_, bytes.data() + done, piece);
    // A failed or empty read ends the loop with what was read so far.
    if (!got.ok() || got.value == 0) break;
    done += got.value;
    // A piece shorter than asked for means the file has ended.
    if (got.value < piece) break;
  }
  // The position advances only by the bytes actually read.
  position_ += done;
  return done;
}

// True only when every requested byte arrived.
bool ModuleFile::read(std::span<std::uint8_t> bytes) { return readSome(bytes) == bytes.size(); }

bool ModuleFile::seek(std::uint32_t position) {
  if (!open_) return false;
  // On a failed seek the stored position stays unchanged.
  if (!pc::dos::seek(machine_, handle_, static_cast<std::int32_t>(position), pc::dos::SeekOrigin::start).ok()) return false;
  position_ = position;
  return true;
}

}  // namespace sorvante
