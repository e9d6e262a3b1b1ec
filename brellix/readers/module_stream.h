// The read-only stream the readers read a module file through, with a sticky status: once a
// read or seek fails the status stays nonzero and further reads deliver nothing. One
// interface over a DOS file handle and over a memory buffer (tests, fuzzing, fixtures).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pc {
class Machine;
}

namespace brellix {

enum class StreamStatus : std::uint8_t {
  ok = 0,
  openError,
  readError,   // the file system reported an error, or a read ran past the end of the file
  seekError,
};

class ModuleStream {
 public:
  ModuleStream() = default;
  ModuleStream(const ModuleStream&) = delete;
  ModuleStream& operator=(const ModuleStream&) = delete;
  virtual ~ModuleStream() = default;

  std::uint32_t getPos() const { return position_; }
  std::uint32_t getSize() const { return size_; }
  // Bytes between the position and the end of the file (0 when past it).
  std::uint32_t remaining() const { return position_ < size_ ? size_ - position_ : 0; }
  // Moves to an absolute position; a position past the end makes the next read fail.
  void seek(std::uint32_t position);
  // Reads `count` bytes. A short read sets the status and zero-fills what was not read;
  // returns the number of bytes really read.
  std::uint32_t read(void* buffer, std::uint32_t count);
  bool skip(std::uint32_t count);

  StreamStatus status() const { return status_; }
  bool ok() const { return status_ == StreamStatus::ok; }
  // The file-system error code behind a nonzero status (0 when the file simply ended).
  std::uint16_t errorInfo() const { return errorInfo_; }
  virtual void close() {}

 protected:
  // Reads up to `count` bytes at `position`; returns the number read, or fails with an error.
  struct Transfer {
    std::uint32_t bytes = 0;
    std::uint16_t error = 0;
  };
  virtual Transfer readAt(std::uint32_t position, std::uint8_t* buffer, std::uint32_t count) = 0;
  void fail(StreamStatus status, std::uint16_t error);
  void setSize(std::uint32_t size) { size_ = size; }

 private:
  std::uint32_t position_ = 0;
  std::uint32_t size_ = 0;
  StreamStatus status_ = StreamStatus::ok;
  std::uint16_t errorInfo_ = 0;
};

// A stream over bytes in memory, which it keeps a copy of.
class MemoryStream : public ModuleStream {
 public:
  explicit MemoryStream(std::span<const std::uint8_t> bytes);
  explicit MemoryStream(std::vector<std::uint8_t> bytes);

 protected:
  Transfer readAt(std::uint32_t position, std::uint8_t* buffer, std::uint32_t count) override;

 private:
  std::vector<std::uint8_t> bytes_;
};

// A stream over a file opened read-only through DOS, unbuffered.
class DosFileStream : public ModuleStream {
 public:
  // Opens `path`; on failure the status is openError with the DOS error in errorInfo.
  DosFileStream(pc::Machine& machine, const std::string& path);
  ~DosFileStream() override { close(); }
  void close() override;

 protected:
  Transfer readAt(std::uint32_t position, std::uint8_t* buffer, std::uint32_t count) override;

 private:
  pc::Machine& machine_;
  std::uint16_t handle_ = 0;
  bool open_ = false;
  std::uint32_t filePosition_ = 0;  // where the DOS file pointer stands
};

}  // namespace brellix
