#pragma once
// An allocator for objects made and dropped by the thousand (a cell object per fetch, released with
// its handle; a workbook made and dropped in a loop): a freed block waits on a short list of blocks
// of its size for the next object instead of going back to malloc, whose free path alone costs
// several times a push and a pop (and far more for blocks past its per-thread caches, about 1 KiB).
// One list per block size, shared by all threads under a one-word lock; at most Kept blocks wait, the
// others are freed. Under AddressSanitizer every block goes back to malloc, so a use after free is
// still caught.
//   std::allocate_shared<CellObject>(RecycledAllocator<CellObject>(), ...)

#include <cstddef>
#include <mutex>
#include <new>

#include "word_lock.h"

#if defined(__SANITIZE_ADDRESS__)
#define STANDIN_RECYCLE_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STANDIN_RECYCLE_BLOCKS 0
#endif
#endif
#ifndef STANDIN_RECYCLE_BLOCKS
#define STANDIN_RECYCLE_BLOCKS 1
#endif

namespace standin {

template <size_t Size, size_t Kept = 64>
class BlockShelf {
public:
    static constexpr size_t kKept = STANDIN_RECYCLE_BLOCKS ? Kept : 0;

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

template <class T, size_t Kept = 64>
struct RecycledAllocator {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = RecycledAllocator<U, Kept>;
    };
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "blocks come from plain operator new");

    RecycledAllocator() = default;
    template <class U>
    RecycledAllocator(const RecycledAllocator<U, Kept>&) noexcept {}

    T* allocate(size_t n) {
        if (n != 1)
            return static_cast<T*>(::operator new(n * sizeof(T)));
        return static_cast<T*>(BlockShelf<sizeof(T), Kept>::take());
    }
    void deallocate(T* pointer, size_t n) noexcept {
        if (n != 1)
            ::operator delete(pointer);
        else
            BlockShelf<sizeof(T), Kept>::give(pointer);
    }
    template <class U>
    bool operator==(const RecycledAllocator<U, Kept>&) const noexcept { return true; }
    template <class U>
    bool operator!=(const RecycledAllocator<U, Kept>&) const noexcept { return false; }
};

}  // namespace standin
