// int 21h file functions: create, open, close, read, write, seek, delete, handles, IOCTL.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "pc/bios/bios_disk.h"
#include "pc/dos/kernel.h"

namespace pc {

namespace {

// Critical-error codes DOS hands int 24h in DI, and how often a retry is tried.
constexpr std::uint16_t kWriteFault = 0x0A;
constexpr std::uint16_t kReadFault = 0x0B;
// The same counter is passed through every loop pass of one read or write call, so it limits
// retries for the whole call; a fourth retry answer in that call turns into a failure.
constexpr int kCriticalRetries = 3;

// Maps a host errno from open or unlink to a DOS error code; any errno not listed here, such as
// EACCES or EEXIST, becomes access denied.
std::uint16_t errorOfErrno(int error) {
  switch (error) {
    case ENOENT: return dos::kFileNotFound;
    case ENOTDIR: return dos::kPathNotFound;
    case EMFILE:
    case ENFILE: return dos::kTooManyOpenFiles;
    default: return dos::kAccessDenied;
  }
}

// DOS packs a file's time as hours:5 minutes:6 seconds/2:5 and its date as year-1980:7 month:4 day:5.
void dosTimeAndDate(std::time_t when, std::uint16_t& time, std::uint16_t& date) {
  // Converts with the host's local time zone, since DOS stamps carry no zone. Example: 14:37:58
  // packs as (14<<11)|(37<<5)|29 = 29885, so odd seconds lose their lowest bit.
  std::tm local{};
  localtime_r(&when, &local);
  int year = local.tm_year + 1900 - 1980;
  // Only 7 bits hold the year, so years before 1980 pack as 0 and years after 2107 as 127 instead
  // of spilling into the month bits.
  if (year < 0) year = 0;
  if (year > 127) year = 127;
  time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  date = static_cast<std::uint16_t>((year << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

}  // namespace

std::optional<dos::PathComponents> DosKernel::parse(const char* text, Registers& r) {
  // Each failure writes the DOS error into the registers here, so callers only need to return when
  // they get nullopt.
  if (!text) {
    fail(r, dos::kPathNotFound);
    return std::nullopt;
  }
  // Relative paths resolve against the kernel's current directory; the result is the component
  // list, which is empty for the root.
  dos::ParsedPath parsed = dos::parsePath(text, currentDirectory_);
  if (parsed.error) {
    fail(r, dos::kPathNotFound);
    return std::nullopt;
  }
  return parsed.components;
}

dos::CharacterDevice* DosKernel::deviceNamed(const dos::PathComponents& components) const {
  // Only the last component is checked, with its extension dropped, so NUL and NUL.TXT both name
  // the device in any directory; an empty list (the root) names none.
  if (components.empty()) return nullptr;
  std::string base = components.back().substr(0, components.back().find('.'));
  for (const auto& d : devices_)
    if (dos::sameName(base, d->name())) return d.get();
  return nullptr;
}

void DosKernel::addDevice(std::unique_ptr<dos::CharacterDevice> device) { devices_.push_back(std::move(device)); }

std::string DosKernel::hostPathOf(const std::string& dosPath) const {
  dos::ParsedPath parsed = dos::parsePath(dosPath, currentDirectory_);
  // Returns an empty string both when the path does not parse and when it does not resolve under
  // the host root, so callers cannot tell the two apart.
  if (parsed.error) return {};
  dos::HostPath host = dos::resolveOnHost(options_.hostRoot, parsed.components);
  return host.error ? std::string() : host.path;
}

void DosKernel::openFile(Registers& r, bool create, bool createNew) {
  auto components = parse(r.text, r);
  if (!components) return;
  // AL bits 0-2 pick the access mode: 0 read, 1 write, 2 both. Create calls ignore AL and always
  // open read/write.
  std::uint8_t access = create ? 2 : (r.al() & 0x07);
  if (access > 2) return fail(r, dos::kInvalidAccess);
  dos::OpenFile file;
  file.access = access;
  // AL bit 7 asks that child programs not inherit the handle; creates never set it.
  file.noInherit = !create && (r.al() & 0x80);
  if (dos::CharacterDevice* device = deviceNamed(*components)) {
    // 5Bh refuses a device name because a device always exists; 3Ch and 3Dh just attach the device
    // and never touch the host file system.
    if (createNew) return fail(r, dos::kFileExists);
    file.device = device;
  } else {
    // An empty component list is the root directory itself, which cannot be opened as a file.
    if (components->empty()) return fail(r, dos::kAccessDenied);
    dos::HostPath host = dos::resolveOnHost(options_.hostRoot, *components);
    if (host.error) return fail(r, host.error);
    // 3Dh needs an existing file, 3Ch makes a missing one, and 5Bh fails when the file already
    // exists.
    if (!host.exists && !create) return fail(r, dos::kFileNotFound);
    if (host.exists && createNew) return fail(r, dos::kFileExists);
    // Plain files and the host's character devices (/dev/full fills a disk in tests); a
    // directory is refused, and so are a FIFO or socket whose opening could block.
    struct stat info {};
    if (host.exists && (::stat(host.path.c_str(), &info) != 0 || !(S_ISREG(info.st_mode) || S_ISCHR(info.st_mode))))
      return fail(r, dos::kAccessDenied);
    // O_CLOEXEC closes the descriptor in any host process started through exec.
    int flags = O_CLOEXEC | (access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR);
    // Only 3Ch can reach an existing file here, so O_TRUNC empties it; 5Bh was already refused for
    // existing files. The 0666 mode is reduced by the host umask.
    if (create) flags |= O_CREAT | O_TRUNC;
    file.fd = ::open(host.path.c_str(), flags, 0666);
    if (file.fd < 0) return fail(r, errorOfErrno(errno));
  }
  // The handle is taken from the current program's table, and its number is returned in AX.
  dos::FileTable::Opened opened = files_.add(currentPsp_, file);
  if (opened.error) return fail(r, opened.error);
  r.ax = opened.handle;
  succeed(r);
}

// Calls that take a path or manage handles are dispatched in the first switch. Every other call
// needs BX to be an open handle of the current PSP.
void DosKernel::fileFunction(Registers& r) {
  switch (r.ah()) {
    case 0x3C: return openFile(r, true, false);
    case 0x5B: return openFile(r, true, true);
    case 0x3D: return openFile(r, false, false);
    case 0x3E: {
      if (std::uint16_t error = files_.close(currentPsp_, r.bx)) return fail(r, error);
      return succeed(r);
    }
    case 0x45: {
      auto dup = files_.duplicate(currentPsp_, r.bx);
      if (dup.error) return fail(r, dup.error);
      r.ax = dup.handle;
      return succeed(r);
    }
    case 0x46: {
      if (std::uint16_t error = files_.forceDuplicate(currentPsp_, r.bx, r.cx)) return fail(r, error);
      return succeed(r);
    }
    case 0x41: {
      auto components = parse(r.text, r);
      if (!components) return;
      // Devices and the root directory cannot be deleted.
      if (deviceNamed(*components) || components->empty()) return fail(r, dos::kAccessDenied);
      dos::HostPath host = dos::resolveOnHost(options_.hostRoot, *components);
      if (host.error) return fail(r, host.error);
      if (!host.exists) return fail(r, dos::kFileNotFound);
      // Only files go: a folder, and a host device, FIFO or socket, are not DOS files.
      struct stat info {};
      // lstat looks at the link itself, so deleting a symbolic link removes only the link and
      // leaves its target alone, even when the target is a directory.
      if (::lstat(host.path.c_str(), &info) != 0 || !(S_ISREG(info.st_mode) || S_ISLNK(info.st_mode))) return fail(r, dos::kAccessDenied);
      if (::unlink(host.path.c_str()) != 0) return fail(r, errorOfErrno(errno));
      return succeed(r);
    }
    default: break;
  }

  // Handles are looked up per program: the same BX can be open in one PSP and invalid in another.
  dos::OpenFile* file = files_.find(currentPsp_, r.bx);
  if (!file) return fail(r, dos::kInvalidHandle);
  switch (r.ah()) {
    case 0x3F: {
      // A write-only handle (access 1) cannot be read. A null buffer is allowed only for a
      // zero-byte read.
      if (file->access == 1) return fail(r, dos::kAccessDenied);
      if (r.cx && !r.buffer) return fail(r, dos::kAccessDenied);
      if (file->device) {
        // Device reads go straight to the device and report its count, without the retry loop or
        // the disk-transfer bookkeeping below.
        dos::DeviceTransfer t = file->device->read(r.buffer, r.cx);
        if (t.error) return fail(r, t.error);
        r.ax = t.count;
        return succeed(r);
      }
      std::size_t total = 0;
      auto* out = static_cast<char*>(r.buffer);
      int retries = 0;
      // The call loops because the host may return fewer bytes than asked. Example: CX=100 with 40
      // bytes left reads 40, then 0 at end of file, so AX=40 and the call succeeds.
      while (total < r.cx) {
        ssize_t n = ::read(file->fd, out + total, r.cx - total);
        // An interrupted read is tried again at once and does not use up one of the critical-error
        // retries.
        if (n < 0 && errno == EINTR) continue;
        // An I/O error asks the int 24h handler. Retry reads again, ignore keeps the bytes read so
        // far, and fail falls through to the error handling below.
        if (n < 0 && errno == EIO) {
          CriticalAction action = criticalError(kReadFault, false, retries);
          if (action == CriticalAction::retry) continue;
          if (action == CriticalAction::ignore) break;
        }
        if (n < 0) {
          // An error before any byte arrived fails the call; once some bytes have arrived, it ends
          // with a short count.
          if (total == 0) return fail(r, dos::kAccessDenied);
          break;
        }
        if (n == 0) break;
        total += static_cast<std::size_t>(n);
      }
      // The byte count goes to bios::diskTransfer as a sector read, even when it is zero.
      bios::diskTransfer(machine_, BiosDisk::kReadSectors, total);
      r.ax = static_cast<std::uint16_t>(total);
      return succeed(r);
    }
    case 0x40: {
      // A read-only handle (access 0) cannot be written.
      if (file->access == 0) return fail(r, dos::kAccessDenied);
      if (r.cx && !r.buffer) return fail(r, dos::kAccessDenied);
      if (file->device) {
        dos::DeviceTransfer t = file->device->write(r.buffer, r.cx);
        // Output activity is noted before the error check, so even a failed write to an output
        // device counts.
        if (file->device->isOutput()) machine_.noteOutputActivity();
        if (t.error) return fail(r, t.error);
        r.ax = t.count;
        return succeed(r);
      }
      machine_.noteOutputActivity();
      // Marking the file written clears the 0x40 bit that IOCTL function 00h reports for it.
      file->written = true;
      if (r.cx == 0) {
        // A write of nothing cuts or extends the file at the current position.
        off_t position = ::lseek(file->fd, 0, SEEK_CUR);
        // ftruncate both shortens and lengthens the file; when the position is past the end, the
        // gap reads back as zero bytes.
        if (position < 0 || ::ftruncate(file->fd, position) != 0) return fail(r, dos::kAccessDenied);
        r.ax = 0;
        return succeed(r);
      }
      std::size_t total = 0;
      int writeError = 0;
      const auto* in = static_cast<const char*>(r.buffer);
      int retries = 0;
      while (total < r.cx) {
        // Short writes are continued with the remainder, the same way the read loop continues
        // short reads.
        ssize_t n = ::write(file->fd, in + total, r.cx - total);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EIO) {
          CriticalAction action = criticalError(kWriteFault, true, retries);
          if (action == CriticalAction::retry) continue;
          if (action == CriticalAction::ignore) break;
        }
        // errno is kept only when a write fails; a return of 0 also ends the loop, but leaves
        // writeError at 0.
        if (n < 0) writeError = errno;
        if (n <= 0) break;
        total += static_cast<std::size_t>(n);
      }
      // A full disk is no error: DOS reports the bytes written.
      if (total == 0 && writeError != 0 && writeError != ENOSPC) return fail(r, dos::kAccessDenied);
      bios::diskTransfer(machine_, BiosDisk::kWriteSectors, total);
      r.ax = static_cast<std::uint16_t>(total);
      return succeed(r);
    }
    case 0x42: {
      std::uint8_t origin = r.al();
      // AL is the origin: 0 the start, 1 the current position, 2 the end of file.
      if (origin > 2) return fail(r, dos::kInvalidFunction);
      if (file->device) {
        // Devices have no position, so any seek on them succeeds and reports 0 in DX:AX.
        r.ax = 0;
        r.dx = 0;
        return succeed(r);
      }
      // CX:DX forms a signed 32-bit offset. Example: CX=FFFFh, DX=FFF6h is -10; from the end of a
      // 100-byte file the target is 90, returned as DX=0, AX=90.
      auto offset = static_cast<std::int32_t>((std::uint32_t{r.cx} << 16) | r.dx);
      off_t base = 0;
      if (origin == 1) base = ::lseek(file->fd, 0, SEEK_CUR);
      if (origin == 2) base = ::lseek(file->fd, 0, SEEK_END);
      off_t target = base + offset;
      // DOS positions are 32-bit; a position before the start is refused rather than wrapped.
      if (base < 0 || target < 0 || target > 0xFFFFFFFFll) return fail(r, dos::kSeekError);
      if (::lseek(file->fd, target, SEEK_SET) < 0) return fail(r, dos::kSeekError);
      // The new position is returned split across DX (high word) and AX (low word).
      r.ax = static_cast<std::uint16_t>(target & 0xFFFF);
      r.dx = static_cast<std::uint16_t>((target >> 16) & 0xFFFF);
      return succeed(r);
    }
    case 0x57: {
      if (r.al() == 1) return succeed(r);  // setting the time is accepted and ignored
      if (r.al() != 0) return fail(r, dos::kInvalidFunction);
      struct stat info {};
      // Without a host descriptor (fd negative), or when fstat fails, the stamp is the current
      // time.
      std::time_t when = file->fd >= 0 && ::fstat(file->fd, &info) == 0 ? info.st_mtime : std::time(nullptr);
      // CX receives the packed time and DX the packed date.
      dosTimeAndDate(when, r.cx, r.dx);
      return succeed(r);
    }
    default:
      return fail(r, dos::kInvalidFunction);
  }
}

void DosKernel::ioctlFunction(Registers& r) {
  std::uint8_t function = r.al();
  if (function == 0x08 || function == 0x09) {  // block device queries about drive C:
    std::uint8_t drive = r.bl();
    // BL 0 means the default drive and 3 means C:; every other drive number is refused.
    if (drive != 0 && drive != 3) return fail(r, dos::kInvalidDrive);
    if (function == 0x08) r.ax = 1;  // fixed disk
    else r.dx = 0;                   // local
    return succeed(r);
  }
  dos::OpenFile* file = files_.find(currentPsp_, r.bx);
  if (!file) return fail(r, dos::kInvalidHandle);
  switch (function) {
    case 0x00:
      // Bit 7 marks a character device and is combined with the device's own bits. A file reports
      // drive 2 (C: counted from 0) in the low bits, plus bit 6 until its first write.
      if (file->device) r.dx = static_cast<std::uint16_t>(0x80 | file->device->informationBits());
      else r.dx = static_cast<std::uint16_t>(2 | (file->written ? 0 : 0x40));  // drive C:, not written yet
      // AX carries the same information word as DX.
      r.ax = r.dx;
      return succeed(r);
    case 0x01:
      // Setting device information is accepted for a device but changes nothing; a file refuses
      // it.
      if (!file->device) return fail(r, dos::kInvalidFunction);
      return succeed(r);
    case 0x06: {
      bool ready = true;
      if (file->device) {
        // Among devices, only the null device reports not ready for input; any other device counts
        // as ready.
        ready = dynamic_cast<dos::NullDevice*>(file->device) == nullptr;
      } else {
        struct stat info {};
        off_t position = ::lseek(file->fd, 0, SEEK_CUR);
        // A file is ready while its position lies before its size, so at end of file AL=00h.
        ready = ::fstat(file->fd, &info) == 0 && position < info.st_size;
      }
      r.setAl(ready ? 0xFF : 0x00);
      return succeed(r);
    }
    case 0x07:
      // Output status is always reported ready.
      r.setAl(0xFF);
      return succeed(r);
    case 0x0C: {
      // Generic IOCTL for character devices; a plain file has no such requests.
      if (!file->device) return fail(r, dos::kInvalidFunction);
      // CH is the category and CL the minor code; the device returns a DOS error code, or 0 on
      // success.
      if (std::uint16_t error = file->device->genericIoctl(r.ch(), r.cl(), r.buffer)) return fail(r, error);
      return succeed(r);
    }
    default:
      return fail(r, dos::kInvalidFunction);
  }
}

// A hardware error on the disk: DOS raises its critical-error flag and asks the int 24h
// handler what to do (AH: a disk error in the data area, read or write; AL: drive C:).
// A retry is granted at most kCriticalRetries times per call (`retries` counts them).
DosKernel::CriticalAction DosKernel::criticalError(std::uint16_t errorCode, bool writing, int& retries) {
  constexpr std::uint8_t kDataArea = 0x06;
  constexpr std::uint8_t kWriting = 0x01;
  constexpr std::uint8_t kDriveC = 2;
  // The flag is a counter, so nested critical errors are tracked; it stays raised while the int
  // 24h handler runs.
  std::uint8_t& flag = criticalErrorFlag();
  ++flag;
  Registers r;
  // Example: a write fault gives AH=06h|01h=07h, AL=2 and DI=0Ah.
  r.setAh(static_cast<std::uint8_t>(kDataArea | (writing ? kWriting : 0)));
  r.setAl(kDriveC);
  r.di = errorCode;
  machine_.interrupt(0x24, r);
  // The decrement is skipped at 0, so a handler that cleared the flag itself does not make it wrap
  // to 255.
  if (flag > 0) --flag;
  switch (r.al()) {
    case 0: return CriticalAction::ignore;
    // AL=1 asks for a retry. Because the counter lives for the whole read or write call, the
    // fourth such answer returns fail instead.
    case 1: return ++retries <= kCriticalRetries ? CriticalAction::retry : CriticalAction::fail;
    default: return CriticalAction::fail;  // abort ends no native program midway: it fails the call
  }
}

}  // namespace pc
