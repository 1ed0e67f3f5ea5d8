// The recycled blocks of the cell objects under threads: a block is held by one object at a time,
// also while threads give back blocks that other threads took.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "recycled_blocks.h"

namespace {

struct Stamped {
    std::atomic<uint64_t> holder;
    uint64_t payload[18];  // about the size of a cell object
};

TEST(RecycledBlocks, ThreadsNeverHoldTheSameBlock) {
    constexpr int kThreads = 8, kRounds = 20000, kShared = 32;
    interop::bridge::RecycledAllocator<Stamped> blocks;
    std::vector<std::atomic<Stamped*>> shared(kShared);
    for (auto& place : shared)
        place.store(nullptr);
    std::atomic<int> clobbered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                const uint64_t mine = (uint64_t(t) << 32) | uint64_t(round);
                Stamped* block = blocks.allocate(1);
                block->holder.store(mine);
                for (uint64_t& word : block->payload)
                    word = mine;
                for (uint64_t word : block->payload)
                    if (word != mine)
                        ++clobbered;
                if (block->holder.load() != mine)
                    ++clobbered;
                // Half of the blocks go back here, the others through a place another thread empties.
                if (round % 2 == 0) {
                    blocks.deallocate(block, 1);
                    continue;
                }
                if (Stamped* taken = shared[(t * 5 + round) % kShared].exchange(block))
                    blocks.deallocate(taken, 1);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (auto& place : shared)
        if (Stamped* block = place.load())
            blocks.deallocate(block, 1);
    EXPECT_EQ(clobbered.load(), 0);
}

}  // namespace
