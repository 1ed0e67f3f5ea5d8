// The runtime's handle table under threads: handles made, read and released on several threads at
// once (many of them released by another thread than the one that made them) stay distinct, lead
// to their own object, and are each released once. Deferred handles make their object once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "clr_object_model.h"

namespace {

int32_t value_of(void* handle) {
    auto boxed = std::dynamic_pointer_cast<clr::BoxedValue>(clr::target_of(handle));
    int32_t value = -1;
    if (boxed && boxed->bytes().size() == sizeof value)
        std::memcpy(&value, boxed->bytes().data(), sizeof value);
    return value;
}

bool is_released(void* handle) {
    try {
        clr::target_of(handle);
    } catch (const clr::Exception& error) {
        return error.type_name() == "System.InvalidOperationException";
    }
    return false;
}

TEST(HandleTable, ThreadsMakeReadAndReleaseHandlesOfOneAnother) {
    constexpr int kThreads = 8, kRounds = 20000, kShared = 64;
    const int64_t live_before = clr::live_handle_count();
    // Each thread puts its new handle in a shared place and releases the one it took out of it,
    // which another thread mostly made. A handle holds (thread << 20 | round), so a mix-up shows.
    std::vector<std::atomic<void*>> shared(kShared);
    for (auto& place : shared)
        place.store(nullptr);
    std::atomic<int> wrong{0}, stale{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                const int32_t mine = (t << 20) | round;
                void* handle = clr::new_handle(clr::box_int32(mine));
                if (value_of(handle) != mine)
                    ++wrong;
                void* taken = shared[(t * 7 + round) % kShared].exchange(handle);
                if (taken == nullptr)
                    continue;
                const int32_t held = value_of(taken);
                if ((held >> 20) < 0 || (held >> 20) >= kThreads || (held & 0xFFFFF) >= kRounds)
                    ++wrong;
                clr::free_handle(taken);
                if (!is_released(taken))
                    ++stale;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(stale.load(), 0);
    int left = 0;
    for (auto& place : shared)
        if (void* handle = place.load()) {
            ++left;
            clr::free_handle(handle);
        }
    EXPECT_EQ(left, kShared);
    EXPECT_EQ(clr::live_handle_count(), live_before);
}

// A deferred handle's object, made from its keep (a count of the objects made) and word.
clr::ObjectRef make_counted(const std::shared_ptr<void>& keep, uint64_t word) {
    ++*static_cast<int*>(keep.get());
    return clr::box_int32(static_cast<int32_t>(word));
}
clr::ObjectRef make_none(const std::shared_ptr<void>&, uint64_t) { return nullptr; }

TEST(HandleTable, DeferredHandleMakesItsObjectOnceWhenFirstNeeded) {
    const int64_t live_before = clr::live_handle_count();
    auto made = std::make_shared<int>(0);
    void* handle = clr::new_deferred_handle(&make_counted, made, 42);
    void* plain = clr::new_handle(clr::box_int32(7));
    EXPECT_EQ(clr::live_handle_count(), live_before + 2);
    void* keep = nullptr;
    uint64_t word = 0;
    ASSERT_TRUE(clr::peek_deferred(handle, &make_counted, keep, word));
    EXPECT_EQ(keep, made.get());
    EXPECT_EQ(word, 42u);
    EXPECT_FALSE(clr::peek_deferred(handle, &make_none, keep, word));
    EXPECT_FALSE(clr::peek_deferred(plain, &make_counted, keep, word));
    EXPECT_EQ(*made, 0);

    clr::ObjectRef object = clr::target_of(handle);
    EXPECT_EQ(value_of(handle), 42);
    EXPECT_EQ(clr::target_of(handle), object);
    EXPECT_EQ(*made, 1);
    EXPECT_FALSE(clr::peek_deferred(handle, &make_counted, keep, word));  // made: an ordinary handle now

    void* unmade = clr::new_deferred_handle(&make_counted, made, 1);
    EXPECT_EQ(made.use_count(), 3);
    for (void* h : {handle, unmade, plain}) {
        clr::free_handle(h);
        EXPECT_TRUE(is_released(h));
        EXPECT_FALSE(clr::peek_deferred(h, &make_counted, keep, word));
    }
    EXPECT_EQ(*made, 1);
    EXPECT_EQ(made.use_count(), 1);
    EXPECT_EQ(clr::live_handle_count(), live_before);
}

}  // namespace
