// Pool list: the first member able to serve a request serves it whole.
#include "memory/pool_list.h"

#include <algorithm>

namespace memory {

void* PoolList::allocate(std::uint32_t size) {
  // Checked before any member is asked, so a size of 0 or above 65520 never reaches a member.
  if (size == 0 || size > kMaxRequest) return nullptr;
  for (const Member& m : members_) {
    // The first member that returns a block wins and later members are not asked, so list order
    // decides which memory is used first.
    if (void* block = m.pool->allocate(size)) return block;
  }
  return nullptr;
}

void PoolList::free(void* block, std::uint32_t size) {
  for (const Member& m : members_) {
    // Only the first member that contains the block gets it back; a block that no member contains
    // is ignored.
    if (m.pool->contains(block)) {
      m.pool->free(block, size);
      return;
    }
  }
}

std::uint32_t PoolList::available() const {
  std::uint32_t total = 0;
  for (const Member& m : members_) total += m.pool->available();
  return total;
}

std::uint32_t PoolList::largest() const {
  std::uint32_t best = 0;
  // The maximum, not the sum, because one member serves each request whole.
  for (const Member& m : members_) best = std::max(best, m.pool->largest());
  return best;
}

std::uint32_t PoolList::size() const {
  std::uint32_t total = 0;
  for (const Member& m : members_) total += m.pool->size();
  return total;
}

bool PoolList::contains(const void* block) const {
  return std::any_of(members_.begin(), members_.end(), [&](const Member& m) { return m.pool->contains(block); });
}

void PoolList::insert(MemoryPool& pool) { members_.push_back(Member{&pool, nullptr}); }

void PoolList::insert(std::unique_ptr<MemoryPool> pool) {
  MemoryPool* raw = pool.get();
  // A null pointer adds nothing; the owned copy keeps the member alive until it is removed or the
  // list is destroyed.
  if (raw) members_.push_back(Member{raw, std::move(pool)});
}

void PoolList::remove(MemoryPool& pool) {
  auto it = std::find_if(members_.begin(), members_.end(), [&](const Member& m) { return m.pool == &pool; });
  // Only the first matching entry is erased, and erasing it destroys the pool when the list owned
  // it.
  if (it != members_.end()) members_.erase(it);
}

}  // namespace memory
