// A pool made of member pools: allocation asks the members in list order, a block goes back
// to the member that contains it, and the totals sum or take the maximum over the members.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "memory/memory_pool.h"

namespace memory {

class PoolList : public MemoryPool {
 public:
  void* allocate(std::uint32_t size) override;
  void free(void* block, std::uint32_t size) override;
  std::uint32_t available() const override;
  std::uint32_t largest() const override;
  std::uint32_t size() const override;
  bool contains(const void* block) const override;

  // Appends a member the list does not own (it must outlive the list's use of it).
  void insert(MemoryPool& pool);
  // Appends a member the list owns and destroys with itself.
  void insert(std::unique_ptr<MemoryPool> pool);
  // Takes a member out (destroying it when the list owned it).
  void remove(MemoryPool& pool);

  std::size_t memberCount() const { return members_.size(); }
  MemoryPool& member(std::size_t index) const { return *members_[index].pool; }

 private:
  struct Member {
    MemoryPool* pool;
    std::unique_ptr<MemoryPool> owned;
  };
  std::vector<Member> members_;
};

}  // namespace memory
