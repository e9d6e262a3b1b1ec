// int 21h directory search (4Eh / 4Fh) into the disk transfer area (1Ah / 2Fh).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "pc/dos/kernel.h"

namespace pc {

namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t kReadOnly = 0x01;
constexpr std::uint16_t kHidden = 0x02;
constexpr std::uint16_t kSystem = 0x04;
constexpr std::uint16_t kVolumeLabel = 0x08;
constexpr std::uint16_t kDirectory = 0x10;
constexpr std::uint16_t kArchive = 0x20;
// At most this many searches are kept; starting one more first drops the entry at
// searches_.begin().
constexpr std::size_t kMaxSearches = 64;
// The search number is kept in the reserved part of the transfer area, as DOS keeps its state there.
constexpr std::size_t kSearchIdOffset = 1;

// Directories get the directory bit and size 0, other entries the archive bit. Unwritable entries
// are read-only, and dot-names other than . and .. are hidden.
dos::FindResult entryFor(const std::string& name, const struct stat& info, bool writable) {
  dos::FindResult found;
  std::uint16_t attributes = S_ISDIR(info.st_mode) ? kDirectory : kArchive;
  if (!writable) attributes |= kReadOnly;
  if (name.size() > 1 && name.front() == '.' && name != "..") attributes |= kHidden;
  found.data.attribute = static_cast<std::uint8_t>(attributes);
  std::tm local{};
  std::time_t when = info.st_mtime;
  localtime_r(&when, &local);
  // Uses the same DOS time and date packing as function 57h, with the year clamped to 0..127.
  int year = std::clamp(local.tm_year + 1900 - 1980, 0, 127);
  found.data.time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  found.data.date = static_cast<std::uint16_t>((year << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  // The size field is 32-bit, so larger files report FFFFFFFFh.
  found.data.size = S_ISDIR(info.st_mode) ? 0 : static_cast<std::uint32_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(info.st_size), 0xFFFFFFFFu));
  // The short name field receives at most sizeof(name)-1 bytes; longName keeps the full host name
  // for sorting.
  std::size_t length = std::min<std::size_t>(name.size(), sizeof(found.data.name) - 1);
  std::copy_n(name.begin(), length, found.data.name);
  found.longName = name;
  return found;
}

// Example: a directory (10h) with mask 00h leaves 10h and is skipped; with mask 10h it passes.
// Read-only and archive bits never filter an entry.
bool attributesAllowed(std::uint8_t attributes, std::uint16_t mask) {
  // Normal files always match; hidden, system and directory entries only when asked for.
  return (attributes & (kHidden | kSystem | kDirectory) & ~mask) == 0;
}

}  // namespace

void DosKernel::searchFunction(Registers& r) {
  switch (r.ah()) {
    case 0x1A:
      // 1Ah sets the transfer area to DS:DX. A host FindResult in r.buffer, when given, receives
      // results instead of emulated memory.
      transferArea_ = dos::TransferArea{FarPtr{r.ds, r.dx}, static_cast<dos::FindResult*>(r.buffer)};
      return;
    case 0x2F:
      // 2Fh returns both the address in ES:BX and the host pointer in r.buffer.
      r.es = transferArea_.address.segment;
      r.bx = transferArea_.address.offset;
      r.buffer = transferArea_.host;
      return;
    case 0x4E: return findFirst(r);
    case 0x4F: return findNext(r);
  }
}

// Collects every match up front and stores the list under a new search id, then returns the first
// entry the way findNext would.
void DosKernel::findFirst(Registers& r) {
  auto components = parse(r.text, r);
  if (!components) return;
  // An empty list is the root with no pattern, so nothing can match.
  if (components->empty()) return fail(r, dos::kNoMoreFiles);
  // The last component is the wildcard pattern; the rest names the directory to search.
  std::string pattern = components->back();
  components->pop_back();
  std::uint16_t mask = r.cx;

  dos::HostPath directory = dos::resolveOnHost(options_.hostRoot, *components);
  struct stat info {};
  if (directory.error || !directory.exists || ::stat(directory.path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return fail(r, dos::kPathNotFound);

  Search search;
  // Only a volume label was asked for: drive C: has none.
  if ((mask & 0xFF) != kVolumeLabel) {
    // Dot entries are offered only below the root and only when directories are asked for; they
    // come ahead of the sorted entries.
    if (!components->empty() && (mask & kDirectory)) {
      for (const char* dot : {".", ".."}) {
        struct stat dotInfo {};
        if (dos::matchesWildcard(pattern, dot) && ::stat((directory.path + "/" + dot).c_str(), &dotInfo) == 0)
          search.entries.push_back(entryFor(dot, dotInfo, true));
      }
    }
    std::vector<dos::FindResult> found;
    std::error_code ec;
    for (fs::directory_iterator it(directory.path, ec), end; !ec && it != end; it.increment(ec)) {
      std::string name = it->path().filename().string();
      if (!dos::matchesWildcard(pattern, name)) continue;
      struct stat entryInfo {};
      if (::stat(it->path().c_str(), &entryInfo) != 0) continue;  // a dangling link
      // Host write access decides the read-only bit.
      dos::FindResult entry = entryFor(name, entryInfo, ::access(it->path().c_str(), W_OK) == 0);
      if (attributesAllowed(entry.data.attribute, mask)) found.push_back(std::move(entry));
    }
    // Names sort without regard to case, with ties broken by exact bytes, so the order does not
    // depend on the host's directory order.
    std::sort(found.begin(), found.end(), [](const dos::FindResult& a, const dos::FindResult& b) {
      std::string ua = dos::upperCase(a.longName), ub = dos::upperCase(b.longName);
      return ua != ub ? ua < ub : a.longName < b.longName;
    });
    for (auto& f : found) search.entries.push_back(std::move(f));
  }
  if (search.entries.empty()) return fail(r, dos::kNoMoreFiles);

  std::uint32_t id = nextSearchId_++;
  // Id 0 is never handed out; after wrap-around, numbering restarts at 1.
  if (nextSearchId_ == 0) nextSearchId_ = 1;
  if (searches_.size() >= kMaxSearches) searches_.erase(searches_.begin());
  searches_[id] = std::move(search);
  findNextIn(r, id);
}

// findNext locates its search through the id stored in the transfer area, so the program must pass
// back an area that still holds that id.
void DosKernel::findNext(Registers& r) { findNextIn(r, searchIdOfTransferArea()); }

void DosKernel::findNextIn(Registers& r, std::uint32_t id) {
  auto it = searches_.find(id);
  // An unknown id and an exhausted search both end with no more files; an exhausted search is
  // dropped at that point.
  if (it == searches_.end() || it->second.next >= it->second.entries.size()) {
    if (it != searches_.end()) searches_.erase(it);
    return fail(r, dos::kNoMoreFiles);
  }
  // next moves past the entry returned, so each call yields the following match.
  storeFound(it->second.entries[it->second.next++], id);
  r.ax = 0;
  succeed(r);
}

void DosKernel::storeFound(const dos::FindResult& found, std::uint32_t searchId) {
  dos::FindResult entry = found;
  // Byte 0 holds the drive and bytes 1-4 the search id, lowest byte first.
  entry.data.reserved[0] = 3;  // drive C:
  for (std::size_t i = 0; i < 4; ++i) entry.data.reserved[kSearchIdOffset + i] = static_cast<std::uint8_t>(searchId >> (8 * i));
  if (transferArea_.host) {
    *transferArea_.host = entry;
    return;
  }
  // DOS's own 43-byte layout in memory.
  AddressSpace& mem = machine_.memory();
  // Offsets 21, 22, 24, 26 and 30 hold the attribute, time, date, size and name; the bytes before
  // 21 are the reserved area.
  std::uint32_t at = transferArea_.address.linear();
  for (std::size_t i = 0; i < sizeof(entry.data.reserved); ++i) mem.write8(static_cast<std::uint32_t>(at + i), entry.data.reserved[i]);
  mem.write8(at + 21, entry.data.attribute);
  mem.write16(at + 22, entry.data.time);
  mem.write16(at + 24, entry.data.date);
  mem.write32(at + 26, entry.data.size);
  for (std::size_t i = 0; i < sizeof(entry.data.name); ++i) mem.write8(static_cast<std::uint32_t>(at + 30 + i), static_cast<std::uint8_t>(entry.data.name[i]));
}

std::uint32_t DosKernel::searchIdOfTransferArea() const {
  std::uint32_t id = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    // The id is read from wherever storeFound put it: the host FindResult when one is set,
    // otherwise emulated memory.
    std::uint8_t byte = transferArea_.host ? transferArea_.host->data.reserved[kSearchIdOffset + i]
                                           : machine_.memory().read8(static_cast<std::uint32_t>(transferArea_.address.linear() + kSearchIdOffset + i));
    id |= std::uint32_t{byte} << (8 * i);
  }
  return id;
}

}  // namespace pc
