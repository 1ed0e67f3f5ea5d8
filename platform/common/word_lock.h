#pragma once
// A mutex of one word for locks that every call takes (the runtime's handle table, the engine's node
// pools): its uncontended lock and unlock are one atomic instruction each, where a pthread mutex runs
// some thirty instructions for each. States: 0 free, 1 held, 2 held and perhaps waited for. A thread
// that finds it held marks it 2 and sleeps in the kernel (futex) while it stays 2; unlocking from 2
// wakes one sleeper, which takes it as 2 again since others may still wait. Not recursive.

#include <atomic>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace standin {

class WordLock {
public:
    WordLock() = default;
    WordLock(const WordLock&) = delete;
    WordLock& operator=(const WordLock&) = delete;

    void lock() {
        int seen = 0;
        if (m_state.compare_exchange_strong(seen, 1, std::memory_order_acquire))
            return;
        if (seen != 2)
            seen = m_state.exchange(2, std::memory_order_acquire);
        while (seen != 0) {
            futex(FUTEX_WAIT_PRIVATE, 2);
            seen = m_state.exchange(2, std::memory_order_acquire);
        }
    }
    void unlock() {
        if (m_state.exchange(0, std::memory_order_release) == 2)
            futex(FUTEX_WAKE_PRIVATE, 1);
    }

private:
    static_assert(sizeof(std::atomic<int>) == sizeof(int), "the futex word is the atomic itself");
    void futex(int operation, int value) {
        syscall(SYS_futex, reinterpret_cast<int*>(&m_state), operation, value, nullptr, nullptr, 0);
    }
    std::atomic<int> m_state{0};
};

}  // namespace standin
