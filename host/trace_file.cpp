// Trace lines, buffered in large blocks: a run can make millions of them.
#include "host/trace_file.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>

#include "host/call_names.h"

namespace host {

namespace {
// This is the size of stdio's buffer for the file (1 MiB).
constexpr std::size_t kBufferBytes = 1 << 20;

// The IRQ line behind a hardware interrupt vector (08h-0Fh: IRQ 0-7, 70h-77h: IRQ 8-15).
int irqOfVector(std::uint8_t vector) {
  if (vector >= 0x08 && vector <= 0x0F) return vector - 0x08;
  // Subtracting 0x68 maps 70h to IRQ 8 and 77h to IRQ 15.
  if (vector >= 0x70 && vector <= 0x77) return vector - 0x68;
  return -1;
}

// A name in quotes; quotes and control characters as \xNN, so that every
// entry stays on its line.
void writeQuoted(std::FILE* file, const char* text) {
  std::fputs(" \"", file);
  for (const char* p = text; *p; ++p) {
    auto c = static_cast<unsigned char>(*p);
    // A quote becomes \x22 and a tab \x09. Bytes from 0x80 up pass through unchanged.
    if (c < 0x20 || c == '"' || c == 0x7F) std::fprintf(file, "\\x%02X", c);
    else std::fputc(c, file);
  }
  std::fputc('"', file);
}

}  // namespace

std::unique_ptr<TraceFile> TraceFile::create(const std::string& path, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  // setvbuf has to come before any output on the stream, so it runs right after fopen.
  std::setvbuf(file, nullptr, _IOFBF, kBufferBytes);
  return std::unique_ptr<TraceFile>(new TraceFile(file, path));
}

TraceFile::~TraceFile() {
  // Observers are removed first, so the machine can no longer report into a closed file.
  detach();
  if (file_) std::fclose(file_);
}

void TraceFile::attach(pc::Machine& machine) {
  // Any earlier machine is released first, so the trace follows one machine at a time.
  detach();
  machine_ = &machine;
  machine.ports().addObserver(this);
  machine.setInterruptObserver(this);
}

void TraceFile::detach() {
  if (!machine_) return;
  machine_->ports().removeObserver(this);
  machine_->setInterruptObserver(nullptr);
  machine_ = nullptr;
}

bool TraceFile::close(std::string& error) {
  detach();
  if (!file_) return true;
  const bool failed = std::ferror(file_) != 0;
  // fclose writes out the buffered lines and can fail doing so, which is why its result counts as
  // well as the earlier stream errors.
  const bool closeFailed = std::fclose(file_) != 0;
  // Clearing the pointer keeps the destructor and any later close from closing the file again.
  file_ = nullptr;
  if (!failed && !closeFailed) return true;
  error = "writing " + path_ + " failed";
  return false;
}

void TraceFile::writeTime(pc::Ticks now) {
  // 54925 microseconds prints as "0.054925 ".
  const pc::Ticks us = now / pc::kTicksPerMicrosecond;
  std::fprintf(file_, "%" PRId64 ".%06" PRId64 " ", us / 1'000'000, us % 1'000'000);
}

void TraceFile::portAccess(const pc::PortAccess& access) {
  writeTime(access.time);
  // "IN " is padded to the width of "OUT", so the columns line up.
  std::fprintf(file_, "%s %04X %02X\n", access.write ? "OUT" : "IN ", access.port, access.value);
}

void TraceFile::softwareInterrupt(pc::Ticks now, std::uint8_t number, const pc::Registers& regs) {
  writeTime(now);
  std::fprintf(file_, "INT %02X AX=%04X BX=%04X CX=%04X DX=%04X", number, regs.ax, regs.bx, regs.cx, regs.dx);
  std::string_view name = callName(number, regs);
  // The precision form prints exactly the view's bytes, since a string_view need not end in a
  // null.
  if (!name.empty()) std::fprintf(file_, " %.*s", static_cast<int>(name.size()), name.data());
  if (regs.text) writeQuoted(file_, regs.text);
  std::fputc('\n', file_);
}

void TraceFile::hardwareInterrupt(pc::Ticks now, std::uint8_t vector) {
  writeTime(now);
  const int irq = irqOfVector(vector);
  if (irq >= 0) std::fprintf(file_, "IRQ %d INT %02X\n", irq, vector);
  else std::fprintf(file_, "IRQ ? INT %02X\n", vector);
}

}  // namespace host
