// System file table bookkeeping: references from handle tables, host descriptors closed last.
#include "pc/dos/file_table.h"

#include <unistd.h>

#include "pc/dos_calls.h"

namespace pc::dos {

// Only entries still referenced need closing, because `release` resets a freed entry to
// `OpenFile{}` and so leaves its fd at -1.
FileTable::~FileTable() {
  for (auto& f : files_)
    if (f.references > 0 && f.fd >= 0) ::close(f.fd);
}

// Creates a program's handle table on first use, with all 20 entries at kClosed (0xFF). `find` and
// `closeAll` look tables up without creating them.
FileTable::HandleTable& FileTable::table(std::uint16_t owner) {
  auto [it, inserted] = tables_.try_emplace(owner);
  if (inserted) it->second.fill(kClosed);
  return it->second;
}

// Takes the lowest free handle and the lowest system slot whose reference count is zero. For
// example, with handles 0–2 in use the new file gets handle 3. When either table is full, the host
// descriptor is closed here, so the caller never owns it after a failed add.
FileTable::Opened FileTable::add(std::uint16_t owner, OpenFile file) {
  HandleTable& handles = table(owner);
  std::size_t handle = 0;
  while (handle < handles.size() && handles[handle] != kClosed) ++handle;
  std::size_t index = 0;
  while (index < files_.size() && files_[index].references > 0) ++index;
  if (handle == handles.size() || index == files_.size()) {
    if (file.fd >= 0) ::close(file.fd);
    return {0, kTooManyOpenFiles};
  }
  file.references = 1;
  files_[index] = file;
  handles[handle] = static_cast<std::uint8_t>(index);
  return {static_cast<std::uint16_t>(handle), 0};
}

// A handle counts as open only if the owner has a table, the handle is below 20, and its slot
// still has references.
OpenFile* FileTable::find(std::uint16_t owner, std::uint16_t handle) {
  auto it = tables_.find(owner);
  if (it == tables_.end() || handle >= kHandlesPerProgram) return nullptr;
  std::uint8_t index = it->second[handle];
  if (index == kClosed || files_[index].references <= 0) return nullptr;
  return &files_[index];
}

// Several handles, in one program or across inherited tables, can share one slot. The host
// descriptor is closed only when the last reference goes, and the reset entry becomes free for
// `add`.
void FileTable::release(std::uint8_t index) {
  OpenFile& f = files_[index];
  if (--f.references > 0) return;
  if (f.fd >= 0) ::close(f.fd);
  f = OpenFile{};
}

std::uint16_t FileTable::close(std::uint16_t owner, std::uint16_t handle) {
  if (!find(owner, handle)) return kInvalidHandle;
  HandleTable& handles = table(owner);
  release(handles[handle]);
  handles[handle] = kClosed;
  return 0;
}

// The new handle points at the same system entry as the old one, so both share the file position
// and closing one leaves the other usable.
FileTable::Opened FileTable::duplicate(std::uint16_t owner, std::uint16_t handle) {
  if (!find(owner, handle)) return {0, kInvalidHandle};
  HandleTable& handles = table(owner);
  for (std::size_t h = 0; h < handles.size(); ++h) {
    if (handles[h] != kClosed) continue;
    handles[h] = handles[handle];
    ++files_[handles[h]].references;
    return {static_cast<std::uint16_t>(h), 0};
  }
  return {0, kTooManyOpenFiles};
}

// An open target is released first, so a target that was the last reference to its file closes
// that file. When target equals handle, nothing changes, which keeps the count from dropping.
std::uint16_t FileTable::forceDuplicate(std::uint16_t owner, std::uint16_t handle, std::uint16_t target) {
  if (!find(owner, handle) || target >= kHandlesPerProgram) return kInvalidHandle;
  if (target == handle) return 0;
  HandleTable& handles = table(owner);
  if (handles[target] != kClosed) release(handles[target]);
  handles[target] = handles[handle];
  ++files_[handles[target]].references;
  return 0;
}

// The child's handles keep the parent's numbers. Each inherited entry gains a reference, so either
// program closing its handle leaves the other's file open. Entries opened with noInherit come
// through as closed.
void FileTable::inherit(std::uint16_t parent, std::uint16_t child) {
  HandleTable copy = table(parent);
  for (auto& index : copy) {
    if (index == kClosed) continue;
    if (files_[index].noInherit) index = kClosed;
    else ++files_[index].references;
  }
  tables_[child] = copy;
}

// Drops the program's references and then its whole table; a later `find` for this owner returns
// null.
void FileTable::closeAll(std::uint16_t owner) {
  auto it = tables_.find(owner);
  if (it == tables_.end()) return;
  for (auto index : it->second)
    if (index != kClosed) release(index);
  tables_.erase(it);
}

}  // namespace pc::dos
