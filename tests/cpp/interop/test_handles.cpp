// The runtime's handle table under threads: handles made, read and released on several threads at
// once (many of them released by another thread than the one that made them) stay distinct, lead
// to their own object, and are each released once. Deferred handles make their object once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "clr_object_model.h"

namespace {

int32_t number_of(const clr::ObjectRef& object) {
    auto boxed = std::dynamic_pointer_cast<clr::BoxedValue>(object);
    int32_t value = -1;
    if (boxed && boxed->bytes().size() == sizeof value)
        std::memcpy(&value, boxed->bytes().data(), sizeof value);
    return value;
}

int32_t value_of(void* handle) { return number_of(clr::target_of(handle)); }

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

int g_made = 0;

// A deferred handle's object: its owner's number plus its word.
clr::ObjectRef make_sum(const clr::ObjectRef& owner, uint64_t word) {
    ++g_made;
    return clr::box_int32(number_of(owner) + static_cast<int32_t>(word));
}
clr::ObjectRef make_none(const clr::ObjectRef&, uint64_t) { return nullptr; }

TEST(HandleTable, DeferredHandleMakesItsObjectOnceWhenFirstNeeded) {
    const int64_t live_before = clr::live_handle_count();
    clr::ObjectRef number = clr::box_int32(40);
    std::weak_ptr<clr::Object> watch = number;
    void* owner = clr::new_handle(std::move(number));
    void* handle = clr::new_deferred_handle(&make_sum, owner, 2);
    void* unmade = clr::new_deferred_handle(&make_sum, owner, 3);
    EXPECT_EQ(clr::live_handle_count(), live_before + 3);
    clr::Object* seen = nullptr;
    uint64_t word = 0;
    ASSERT_TRUE(clr::peek_deferred(handle, &make_sum, seen, word));
    EXPECT_EQ(seen, clr::peek_target(owner));
    EXPECT_EQ(word, 2u);
    EXPECT_EQ(clr::peek_target(handle), nullptr);
    EXPECT_FALSE(clr::peek_deferred(handle, &make_none, seen, word));
    EXPECT_FALSE(clr::peek_deferred(owner, &make_sum, seen, word));

    clr::free_handle(owner);  // the deferred handles hold its object
    EXPECT_FALSE(watch.expired());
    EXPECT_THROW(clr::new_deferred_handle(&make_sum, owner, 0), clr::Exception);
    const int made = g_made;
    EXPECT_EQ(value_of(handle), 42);
    EXPECT_EQ(clr::target_of(handle), clr::target_of(handle));
    EXPECT_EQ(g_made, made + 1);
    EXPECT_EQ(clr::peek_target(handle), clr::target_of(handle).get());
    EXPECT_FALSE(clr::peek_deferred(handle, &make_sum, seen, word));  // made: an ordinary handle now

    for (void* h : {handle, unmade}) {
        clr::free_handle(h);
        EXPECT_TRUE(is_released(h));
        EXPECT_EQ(clr::peek_target(h), nullptr);
        EXPECT_FALSE(clr::peek_deferred(h, &make_sum, seen, word));
    }
    EXPECT_EQ(g_made, made + 1);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(clr::live_handle_count(), live_before);
}

}  // namespace
