// DOS file calls with the converter's error numbers.
#include "brastel/dos_file.h"

#include <algorithm>

#include "pc/dos_calls.h"

namespace brastel {

namespace {

// DOS moves at most 65535 bytes per call.
constexpr std::size_t kLargestTransfer = 0xFFFF;

}  // namespace

// Returns without a DOS call when no handle is held or the machine is off. A handle that close()
// has already released is empty here, so a file is never closed twice. Catching PowerOff keeps a
// switch-off during the close from escaping the destructor.
DosFile::~DosFile() {
  if (!handle_ || machine_.switchedOff()) return;
  try {
    pc::dos::close(machine_, *handle_);
  } catch (const pc::PowerOff&) {
    // The machine went off while closing: nothing is left to close.
  }
}

// On failure the DOS error number is returned as it is and no handle is kept. On success the
// handle serves every later call.
ErrorNumber DosFile::openForReading(const std::string& path) {
  pc::dos::Result result = pc::dos::open(machine_, path, pc::dos::OpenMode::read);
  if (!result.ok()) return result.error;
  handle_ = result.value;
  return kSuccess;
}

ErrorNumber DosFile::create(const std::string& path) {
  pc::dos::Result result = pc::dos::create(machine_, path);
  if (!result.ok()) return result.error;
  handle_ = result.value;
  return kSuccess;
}

// Reads in chunks of at most 65535 bytes: a 70000-byte block takes 65535, then 4465. A chunk that
// comes back with fewer bytes than asked means the source ended, error 100. An empty block returns
// success without a call.
ErrorNumber DosFile::readBlock(std::span<std::uint8_t> block) {
  while (!block.empty()) {
    const auto count = static_cast<std::uint16_t>(std::min(block.size(), kLargestTransfer));
    // Without an open handle, 0xFFFF goes to DOS in its place and DOS's error is returned.
    pc::dos::Result result = pc::dos::read(machine_, handle_.value_or(0xFFFF), block.data(), count);
    if (!result.ok()) return result.error;
    if (result.value < count) return kSourceEndsEarly;
    block = block.subspan(count);
  }
  return kSuccess;
}

ErrorNumber DosFile::writeBlock(std::span<const std::uint8_t> block) {
  // An empty block writes nothing: a DOS write of zero bytes would cut the file.
  while (!block.empty()) {
    const auto count = static_cast<std::uint16_t>(std::min(block.size(), kLargestTransfer));
    pc::dos::Result result = pc::dos::write(machine_, handle_.value_or(0xFFFF), block.data(), count);
    if (!result.ok()) return result.error;
    // A short write is taken as a full disk. The bytes already written stay in the file.
    if (result.value < count) return kDestinationFull;
    block = block.subspan(count);
  }
  return kSuccess;
}

ErrorNumber DosFile::seekTo(std::uint32_t position) {
  return pc::dos::seek(machine_, handle_.value_or(0xFFFF), static_cast<std::int32_t>(position), pc::dos::SeekOrigin::start).error;
}

// A seek of 0 from the current place leaves the position as it is and reports it in `out`.
ErrorNumber DosFile::position(std::uint32_t& out) {
  return pc::dos::seek(machine_, handle_.value_or(0xFFFF), 0, pc::dos::SeekOrigin::current, &out).error;
}

ErrorNumber DosFile::seekToEnd(std::uint32_t& size) {
  return pc::dos::seek(machine_, handle_.value_or(0xFFFF), 0, pc::dos::SeekOrigin::end, &size).error;
}

// Relies on the very DOS rule that writeBlock avoids by never sending an empty chunk.
ErrorNumber DosFile::truncateHere() {
  return pc::dos::write(machine_, handle_.value_or(0xFFFF), nullptr, 0).error;
}

// The handle is dropped even when the DOS close fails, so the destructor never retries. A second
// close returns success.
ErrorNumber DosFile::close() {
  if (!handle_) return kSuccess;
  pc::dos::Result result = pc::dos::close(machine_, *handle_);
  handle_.reset();
  return result.error;
}

// Reads bit 0x80 of the DOS device information word. A failed query counts as a file, not a
// device. convertFiles uses this to decide whether to delete the output after a failure.
bool DosFile::isDevice() {
  constexpr std::uint16_t kDeviceBit = 0x80;
  if (!handle_) return false;
  pc::dos::Result info = pc::dos::deviceInfo(machine_, *handle_);
  return info.ok() && (info.value & kDeviceBit);
}

}  // namespace brastel
