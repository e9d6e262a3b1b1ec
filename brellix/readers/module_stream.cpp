// Module streams over memory and over DOS files.
#include "brellix/readers/module_stream.h"

#include <algorithm>
#include <cstring>

#include "pc/dos_calls.h"

namespace brellix {

// Only the first failure is recorded; later calls leave the status and error code as they are, so
// errorInfo keeps reporting the original cause.
void ModuleStream::fail(StreamStatus status, std::uint16_t error) {
  if (status_ != StreamStatus::ok) return;
  status_ = status;
  errorInfo_ = error;
}

// Once the stream has failed, seeking does nothing. A position past the end is accepted here, and
// only the next read turns it into a failure, because remaining() is then 0.
void ModuleStream::seek(std::uint32_t position) {
  if (!ok()) return;
  position_ = position;
}

// The request is clamped to remaining(), so readAt never reads past the size. For example, with 10
// bytes left and count 16, readAt is asked for 10 and delivers 10. The status becomes readError
// with error 0, and the last 6 bytes of the buffer are zeroed.
std::uint32_t ModuleStream::read(void* buffer, std::uint32_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::uint32_t done = 0;
  if (ok()) {
    const std::uint32_t wanted = std::min(count, remaining());
    // When nothing can be read, because the stream is at or past its end or count is 0, readAt is
    // not called at all.
    Transfer t = wanted ? readAt(position_, out, wanted) : Transfer{};
    // Capping at wanted keeps a backend that reports too many bytes from pushing the position past
    // the size.
    done = std::min(t.bytes, wanted);
    position_ += done;
    if (t.error) fail(StreamStatus::readError, t.error);
    else if (done < count) fail(StreamStatus::readError, 0);
  }
  // This also runs when the stream had already failed. In that case done is 0 and the whole buffer
  // is cleared.
  if (done < count) std::memset(out + done, 0, count - done);
  return done;
}

bool ModuleStream::skip(std::uint32_t count) {
  if (!ok()) return false;
  // Skipping past the end parks the position at the size and fails without reading anything.
  if (count > remaining()) {
    position_ = size_;
    fail(StreamStatus::readError, 0);
    return false;
  }
  position_ += count;
  return true;
}

MemoryStream::MemoryStream(std::span<const std::uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {
  // Positions are 32-bit, so the size is capped there; bytes beyond the cap can never be read.
  setSize(static_cast<std::uint32_t>(std::min<std::size_t>(bytes_.size(), 0xFFFFFFFFu)));
}

MemoryStream::MemoryStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {
  setSize(static_cast<std::uint32_t>(std::min<std::size_t>(bytes_.size(), 0xFFFFFFFFu)));
}

ModuleStream::Transfer MemoryStream::readAt(std::uint32_t position, std::uint8_t* buffer, std::uint32_t count) {
  // At or past the end, the result is zero bytes with no error; read() then turns the shortfall
  // into readError with error 0.
  if (position >= bytes_.size()) return {};
  const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(count, bytes_.size() - position));
  if (n) std::memcpy(buffer, bytes_.data() + position, n);
  return Transfer{n, 0};
}

DosFileStream::DosFileStream(pc::Machine& machine, const std::string& path) : machine_(machine) {
  pc::dos::Result opened = pc::dos::open(machine_, path, pc::dos::OpenMode::read);
  if (!opened.ok()) {
    fail(StreamStatus::openError, opened.error);
    return;
  }
  handle_ = opened.value;
  open_ = true;
  std::uint32_t size = 0;
  // The size comes from seeking to the end. The seek back to the start records the DOS pointer in
  // filePosition_, which readAt relies on.
  pc::dos::Result end = pc::dos::seek(machine_, handle_, 0, pc::dos::SeekOrigin::end, &size);
  pc::dos::Result start = pc::dos::seek(machine_, handle_, 0, pc::dos::SeekOrigin::start, &filePosition_);
  if (!end.ok() || !start.ok()) {
    // When both seeks fail, the error from the end seek is the one reported.
    fail(StreamStatus::seekError, end.ok() ? start.error : end.error);
    return;
  }
  setSize(size);
}

void DosFileStream::close() {
  if (!open_) return;
  pc::dos::close(machine_, handle_);
  open_ = false;
}

ModuleStream::Transfer DosFileStream::readAt(std::uint32_t position, std::uint8_t* buffer, std::uint32_t count) {
  if (!open_) return Transfer{0, pc::dos::kInvalidHandle};
  // A seek call is made only when the DOS pointer is somewhere else, so consecutive reads go
  // straight to DOS.
  if (position != filePosition_) {
    pc::dos::Result moved = pc::dos::seek(machine_, handle_, static_cast<std::int32_t>(position), pc::dos::SeekOrigin::start, &filePosition_);
    if (!moved.ok()) return Transfer{0, moved.error};
  }
  // DOS moves at most 65535 bytes per call; stay well below in whole chunks.
  constexpr std::uint32_t kChunk = 32768;
  Transfer total;
  while (total.bytes < count) {
    // Each chunk is at most 32768 bytes, so the cast to 16 bits never truncates.
    const auto want = static_cast<std::uint16_t>(std::min(kChunk, count - total.bytes));
    pc::dos::Result r = pc::dos::read(machine_, handle_, buffer + total.bytes, want);
    if (!r.ok()) {
      total.error = r.error;
      break;
    }
    const std::uint32_t got = std::min<std::uint32_t>(r.value, want);
    total.bytes += got;
    filePosition_ += got;
    // DOS returning fewer bytes than asked means the file ended, so the loop stops instead of
    // asking again.
    if (got < want) break;
  }
  return total;
}

}  // namespace brellix
