// int 21h drive and directory functions: current drive and directory, full-path expansion,
// directories, attributes, rename, free space.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "pc/dos/kernel.h"

namespace pc {

namespace {

// Copies `text` with its terminating zero into the caller's buffer of `size` bytes.
bool copyOut(void* buffer, std::size_t size, const std::string& text) {
  // A buffer of 64 bytes takes at most 63 characters plus the zero; a null buffer or longer text
  // fails without writing anything.
  if (!buffer || text.size() + 1 > size) return false;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace

void DosKernel::directoryFunction(Registers& r) {
  switch (r.ah()) {
    // Drives are numbered from 0 here, so 2 is C:.
    case 0x19:
      r.setAl(2);  // C:
      return;
    case 0x0E:
      r.setAl(3);  // drives A: to C:; only C: can be current
      return;
    case 0x47: {
      // Drives are numbered from 1 here: DL 0 means the default drive and 3 means C:. CX gives the
      // buffer size, or 64 when it is zero.
      if (r.dl() != 0 && r.dl() != 3) return fail(r, dos::kInvalidDrive);
      std::size_t size = r.cx ? r.cx : 64;
      if (!copyOut(r.buffer, size, dos::currentDirectoryText(currentDirectory_))) return fail(r, dos::kPathNotFound);
      r.ax = 0x0100;
      return succeed(r);
    }
    // The expanded path goes into a buffer of CX bytes, or 128 bytes when CX is zero.
    case 0x60: {
      if (!r.text) return fail(r, dos::kPathNotFound);
      dos::ParsedPath parsed = dos::parsePath(r.text, currentDirectory_);
      if (parsed.error) return fail(r, parsed.error);
      std::size_t size = r.cx ? r.cx : 128;
      if (!copyOut(r.buffer, size, dos::fullDosPath(parsed.components))) return fail(r, dos::kPathNotFound);
      return succeed(r);
    }
    // The new directory must exist on the host as a directory, otherwise the error is path not
    // found.
    case 0x3B: {
      auto components = parse(r.text, r);
      if (!components) return;
      dos::HostPath host = dos::resolveOnHost(options_.hostRoot, *components);
      struct stat info {};
      if (host.error || !host.exists || ::stat(host.path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return fail(r, dos::kPathNotFound);
      // Keep the real names, so that the directory reads back as the host spells it.
      if (auto real = dos::componentsOfHostPath(options_.hostRoot, host.path)) currentDirectory_ = *real;
      else currentDirectory_ = *components;
      return succeed(r);
    }
    case 0x39:
    case 0x3A: {
      auto components = parse(r.text, r);
      if (!components) return;
      // No components means the root, which can be neither created nor removed.
      if (components->empty()) return fail(r, dos::kAccessDenied);
      dos::HostPath host = dos::resolveOnHost(options_.hostRoot, *components);
      if (host.error) return fail(r, dos::kPathNotFound);
      if (r.ah() == 0x39) {
        if (host.exists || ::mkdir(host.path.c_str(), 0777) != 0) return fail(r, dos::kAccessDenied);
      } else {
        if (!host.exists) return fail(r, dos::kPathNotFound);
        // The current directory cannot be removed. An rmdir that fails with ENOTDIR reports path
        // not found; any other failure reports access denied.
        if (dos::resolveOnHost(options_.hostRoot, currentDirectory_).path == host.path) return fail(r, dos::kAccessDenied);
        if (::rmdir(host.path.c_str()) != 0) return fail(r, errno == ENOTDIR ? dos::kPathNotFound : dos::kAccessDenied);
      }
      return succeed(r);
    }
    case 0x43: {
      auto components = parse(r.text, r);
      if (!components) return;
      if (r.al() > 1) return fail(r, dos::kInvalidFunction);
      dos::HostPath host = dos::resolveOnHost(options_.hostRoot, *components);
      if (host.error) return fail(r, host.error);
      if (!host.exists) return fail(r, dos::kFileNotFound);
      // Set (AL=1) succeeds without changing anything on the host.
      if (r.al() == 1) return succeed(r);  // attributes are the host's to keep
      struct stat info {};
      if (::stat(host.path.c_str(), &info) != 0) return fail(r, dos::kFileNotFound);
      // The attributes are 10h for a directory, otherwise 20h (archive); read-only is added when
      // the host denies write access, and hidden for a name starting with '.'. For example, a
      // writable ".profile" gives 22h.
      std::uint16_t attributes = S_ISDIR(info.st_mode) ? 0x10 : 0x20;
      if (::access(host.path.c_str(), W_OK) != 0) attributes |= 0x01;
      if (!components->empty() && components->back().front() == '.') attributes |= 0x02;
      r.cx = attributes;
      r.ax = attributes;
      return succeed(r);
    }
    case 0x56: {
      auto from = parse(r.text, r);
      if (!from) return;
      // The new name comes from `r.buffer`, and it must not exist yet.
      auto to = parse(static_cast<const char*>(r.buffer), r);
      if (!to) return;
      dos::HostPath source = dos::resolveOnHost(options_.hostRoot, *from);
      dos::HostPath target = dos::resolveOnHost(options_.hostRoot, *to);
      if (source.error || target.error) return fail(r, dos::kPathNotFound);
      if (!source.exists) return fail(r, dos::kFileNotFound);
      if (target.exists) return fail(r, dos::kAccessDenied);
      if (::rename(source.path.c_str(), target.path.c_str()) != 0) return fail(r, dos::kAccessDenied);
      return succeed(r);
    }
    case 0x36: {
      if (r.dl() != 0 && r.dl() != 3) {
        // An unknown drive is reported by AX=FFFF, not by the carry flag.
        r.ax = 0xFFFF;
        return;
      }
      // Report 32 KB clusters, as many as fit in DOS's 16-bit counts.
      struct statvfs info {};
      std::uint64_t freeBytes = 0, totalBytes = 0;
      if (::statvfs(options_.hostRoot.c_str(), &info) == 0) {
        // If statvfs fails, both counts stay 0 and the drive reads as empty.
        freeBytes = std::uint64_t{info.f_bavail} * info.f_frsize;
        totalBytes = std::uint64_t{info.f_blocks} * info.f_frsize;
      }
      constexpr std::uint64_t kCluster = 64 * 512;
      r.ax = 64;
      r.cx = 512;
      // 64 sectors of 512 bytes make 32768-byte clusters. For example, 1 GiB free gives 32768
      // clusters, and 10 GiB gives 327680, which is clamped to 65535.
      r.bx = static_cast<std::uint16_t>(std::min<std::uint64_t>(freeBytes / kCluster, 0xFFFF));
      r.dx = static_cast<std::uint16_t>(std::min<std::uint64_t>(totalBytes / kCluster, 0xFFFF));
      return;
    }
  }
}

}  // namespace pc
