// Single objects carved from large blocks, for the texts of a sheet's cells (CellText, in pools of
// their sizes) and their formulas (NodeAllocator): a sheet may hold millions of them, and the
// general allocator adds a header and rounding to each.
// Freed objects are kept for the next ones of their size in the process.
// Arrays, and every allocation under the address sanitizer (so that it sees each node), go to the
// general allocator.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <new>

#include "common/word_lock.h"

#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_NODE_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGINE_NODE_POOL 0
#endif
#endif
#ifndef ENGINE_NODE_POOL
#define ENGINE_NODE_POOL 1
#endif

namespace engine {

// Blocks of one size and alignment. Never destroyed: maps may outlive the order of static
// destruction at exit.
class FixedPool {
 public:
  FixedPool(size_t size, size_t align) : size_((size + align - 1) / align * align), align_(align) {}

  void* take() {
    std::lock_guard<standin::WordLock> lock(mutex_);
    if (free_ != nullptr) {
      Free* f = free_;
      free_ = f->next;
      // Freed nodes lie anywhere: the next one is fetched while this one is used.
      if (free_ != nullptr) __builtin_prefetch(free_, 1);
      return f;
    }
    if (left_ == 0) {
      next_ = static_cast<char*>(::operator new(kBlocksPerChunk* size_, std::align_val_t(align_)));
      left_ = kBlocksPerChunk;
    }
    void* p = next_;
    next_ += size_;
    --left_;
    return p;
  }

  void give(void* p) {
    std::lock_guard<standin::WordLock> lock(mutex_);
    Free* f = static_cast<Free*>(p);
    f->next = free_;
    free_ = f;
  }

 private:
  struct Free {
    Free* next;
  };
  static constexpr size_t kBlocksPerChunk = 4096;

  const size_t size_, align_;
  standin::WordLock mutex_;
  Free* free_ = nullptr;
  char* next_ = nullptr;
  size_t left_ = 0;
};

template <typename T>
class NodeAllocator {
 public:
  using value_type = T;

  NodeAllocator() = default;
  template <typename U>
  NodeAllocator(const NodeAllocator<U>&) {}

  T* allocate(size_t n) {
    if (!ENGINE_NODE_POOL || n != 1 || sizeof(T) < sizeof(void*)) return std::allocator<T>().allocate(n);
    return static_cast<T*>(pool().take());
  }
  void deallocate(T* p, size_t n) {
    if (!ENGINE_NODE_POOL || n != 1 || sizeof(T) < sizeof(void*)) return std::allocator<T>().deallocate(p, n);
    pool().give(p);
  }

  friend bool operator==(const NodeAllocator&, const NodeAllocator&) { return true; }
  friend bool operator!=(const NodeAllocator&, const NodeAllocator&) { return false; }

 private:
  static FixedPool& pool() {
    static FixedPool* const p = new FixedPool(sizeof(T), alignof(T));
    return *p;
  }
};

}  // namespace engine
