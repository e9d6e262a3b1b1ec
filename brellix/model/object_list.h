// An owning, growable list of model elements, indexed from 0. The element objects live in
// the program heap pool; the list destroys them and gives their memory back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "memory/memory_pool.h"

namespace brellix {

template <class T>
class ObjectList {
 public:
  ObjectList(memory::MemoryPool& objectPool, std::size_t capacity) : pool_(objectPool) { items_.reserve(capacity); }
  ~ObjectList() { clear(); }
  ObjectList(const ObjectList&) = delete;
  ObjectList& operator=(const ObjectList&) = delete;

  std::size_t count() const { return items_.size(); }
  // nullptr when `index` is not below the count.
  T* itemAt(std::size_t index) const { return index < items_.size() ? items_[index] : nullptr; }

  // Constructs a new element in pool memory and appends it; nullptr (nothing appended) when
  // the pool is full or the element could not get its own memory (`T::valid()`).
  template <class... Args>
  T* append(Args&&... args) {
    static_assert(alignof(T) <= 8, "pool blocks are 8-byte aligned");
    void* storage = pool_.allocate(sizeof(T));
    if (!storage) return nullptr;
    T* item = new (storage) T(std::forward<Args>(args)...);
    if (!item->valid()) {
      destroy(item);
      return nullptr;
    }
    items_.push_back(item);
    return item;
  }

  // Destroys every element.
  void clear() {
    for (T* item : items_) destroy(item);
    items_.clear();
  }

 private:
  void destroy(T* item) {
    item->~T();
    pool_.free(item, sizeof(T));
  }

  memory::MemoryPool& pool_;
  std::vector<T*> items_;
};

}  // namespace brellix
