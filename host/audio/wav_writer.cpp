// RIFF/WAVE output of 16-bit stereo frames.
#include "host/audio/wav_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

namespace host {

namespace {

constexpr std::uint32_t kBytesPerFrame = 4;
constexpr std::size_t kWriteBufferBytes = 256 * 1024;
// The data chunk's size is a 32-bit field: stop before it would overflow.
constexpr std::uint64_t kMaxFrames = (0xFFFFFFFFull - WavWriter::kHeaderBytes) / kBytesPerFrame;
// Rewrite the header every so many frames, so that a file cut short by a crash stays playable.
constexpr std::uint64_t kHeaderRefreshFrames = 10 * WavWriter::kDefaultRateHz;

void put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
  put16(p, static_cast<std::uint16_t>(v));
  put16(p + 2, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

std::unique_ptr<WavWriter> WavWriter::create(const std::string& path, std::uint32_t rateHz, std::string* error) {
  // An existing file is written over in place and cut to length when closed: emptying it
  // first would make the host free its cached pages only to allocate and clear them again,
  // which costs several times the writing itself for a capture made again and again.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  struct stat status {};
  std::FILE* file = fd >= 0 && ::fstat(fd, &status) == 0 ? ::fdopen(fd, "wb") : nullptr;
  if (!file) {
    if (error) *error = path + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  std::unique_ptr<WavWriter> writer(new WavWriter(file, rateHz, S_ISREG(status.st_mode)));
  writer->writeHeader();
  return writer;
}

WavWriter::WavWriter(std::FILE* file, std::uint32_t rate, bool regularFile)
    : buffer_(kWriteBufferBytes), file_(file), rate_(rate), regularFile_(regularFile) {
  std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
}

WavWriter::~WavWriter() { close(); }

void WavWriter::writeHeader() {
  std::uint8_t h[kHeaderBytes] = {};
  const auto dataBytes = static_cast<std::uint32_t>(frames_ * kBytesPerFrame);
  std::memcpy(h, "RIFF", 4);
  put32(h + 4, 36 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, 16);                         // format chunk size
  put16(h + 20, 1);                          // PCM
  put16(h + 22, 2);                          // channels
  put32(h + 24, rate_);                      // frames per second
  put32(h + 28, rate_ * kBytesPerFrame);     // bytes per second
  put16(h + 32, kBytesPerFrame);             // block align
  put16(h + 34, 16);                         // bits per sample
  std::memcpy(h + 36, "data", 4);
  put32(h + 40, dataBytes);
  const long end = std::ftell(file_);
  std::fseek(file_, 0, SEEK_SET);
  if (std::fwrite(h, 1, sizeof h, file_) != sizeof h) failed_ = true;
  if (end > 0) std::fseek(file_, end, SEEK_SET);
  framesAtLastHeader_ = frames_;
}

void WavWriter::write(std::span<const pc::StereoFrame> frames) {
  if (!file_ || failed_) return;
  std::size_t count = frames.size();
  if (frames_ + count > kMaxFrames) count = static_cast<std::size_t>(kMaxFrames - frames_);
  if constexpr (std::endian::native == std::endian::little && sizeof(pc::StereoFrame) == kBytesPerFrame) {
    if (std::fwrite(frames.data(), kBytesPerFrame, count, file_) != count) failed_ = true;
  } else {
    std::vector<std::uint8_t> bytes(count * kBytesPerFrame);
    for (std::size_t i = 0; i < count; ++i) {
      put16(&bytes[i * 4], static_cast<std::uint16_t>(frames[i].left));
      put16(&bytes[i * 4 + 2], static_cast<std::uint16_t>(frames[i].right));
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
  }
  frames_ += count;
  if (frames_ - framesAtLastHeader_ >= kHeaderRefreshFrames) writeHeader();
}

void WavWriter::truncate(std::uint64_t frames) {
  if (!file_ || frames >= frames_) return;
  std::fflush(file_);
  if (::ftruncate(::fileno(file_), static_cast<off_t>(kHeaderBytes + frames * kBytesPerFrame)) != 0) failed_ = true;
  std::fseek(file_, 0, SEEK_END);
  frames_ = frames;
  writeHeader();
}

void WavWriter::close() {
  if (!file_) return;
  writeHeader();
  // What is left of an earlier, longer file goes.
  if (std::fflush(file_) != 0) failed_ = true;
  if (regularFile_ && ::ftruncate(::fileno(file_), static_cast<off_t>(kHeaderBytes + frames_ * kBytesPerFrame)) != 0) failed_ = true;
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
}

}  // namespace host
