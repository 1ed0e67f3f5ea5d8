#pragma once
// An allocator for objects made and dropped by the thousand (a cell object per fetch, released with
// its handle): a freed block waits on a short list of blocks of its size for the next object instead
// of going back to malloc, whose free path alone costs several times a push and a pop. One list per
// block size, shared by all threads under a one-word lock; at most kKept blocks wait, the others are
// freed. Under AddressSanitizer every block goes back to malloc, so a use after free is still caught.
//   std::allocate_shared<CellObject>(RecycledAllocator<CellObject>(), ...)

#include <cstddef>
#include <mutex>
#include <new>

#include "word_lock.h"

#if defined(__SANITIZE_ADDRESS__)
#define INTEROP_RECYCLE_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define INTEROP_RECYCLE_BLOCKS 0
#endif
#endif
#ifndef INTEROP_RECYCLE_BLOCKS
#define INTEROP_RECYCLE_BLOCKS 1
#endif

namespace interop {
namespace bridge {

template <size_t Size>
class BlockShelf {
public:
    static constexpr size_t kKept = INTEROP_RECYCLE_BLOCKS ? 64 : 0;

    static void* take() {
        {
            std::lock_guard<standin::WordLock> lock(s_lock);
            if (Block* block = s_first) {
                s_first = block->next;
                --s_count;
                return block;
            }
        }
        return ::operator new(Size);
    }
    static void give(void* pointer) noexcept {
        {
            std::lock_guard<standin::WordLock> lock(s_lock);
            if (s_count < kKept) {
                auto* block = static_cast<Block*>(pointer);
                block->next = s_first;
                s_first = block;
                ++s_count;
                return;
            }
        }
        ::operator delete(pointer);
    }

private:
    struct Block {
        Block* next;
    };
    static_assert(Size >= sizeof(Block), "a block holds the link of the list while it waits");
    static inline standin::WordLock s_lock;
    static inline Block* s_first = nullptr;
    static inline size_t s_count = 0;
};

template <class T>
struct RecycledAllocator {
    using value_type = T;
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "blocks come from plain operator new");

    RecycledAllocator() = default;
    template <class U>
    RecycledAllocator(const RecycledAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        if (n != 1)
            return static_cast<T*>(::operator new(n * sizeof(T)));
        return static_cast<T*>(BlockShelf<sizeof(T)>::take());
    }
    void deallocate(T* pointer, size_t n) noexcept {
        if (n != 1)
            ::operator delete(pointer);
        else
            BlockShelf<sizeof(T)>::give(pointer);
    }
    template <class U>
    bool operator==(const RecycledAllocator<U>&) const noexcept { return true; }
    template <class U>
    bool operator!=(const RecycledAllocator<U>&) const noexcept { return false; }
};

}  // namespace bridge
}  // namespace interop
