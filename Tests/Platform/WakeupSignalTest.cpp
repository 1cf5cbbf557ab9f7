#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "Platform/Dispatch/WakeupSignal.h"
#include "Support/PollUntil.h"

namespace halvex {
namespace {

constexpr std::uint64_t aMinute = 60'000'000'000;

// A notification that lands between the waiter's unlock and its sleep must
// not be lost: the waiter would otherwise sleep through a change of groups.
TEST(WakeupSignalTest, ANotificationAfterTheGenerationWasReadEndsTheWaitAtOnce) {
    WakeupSignal signal;
    const std::uint32_t seen = signal.generation();
    signal.notify();
    EXPECT_NE(signal.generation(), seen);
    signal.waitFor(seen, aMinute);  // returns at once instead of after a minute
}

TEST(WakeupSignalTest, OneNotificationFromAnotherThreadEndsALongWait) {
    WakeupSignal signal;
    std::mutex mutex;
    std::atomic<bool> read{false};
    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        std::unique_lock held(mutex);
        const std::uint32_t seen = signal.generation();
        read = true;
        held.unlock();
        signal.waitFor(seen, aMinute);
        woke = true;
    });
    EXPECT_TRUE(test::pollUntil(30, [&] { return read.load(); })) << "the waiter never read the generation";
    {
        // Notified once under the lock, as the engine's owner does: whether the
        // waiter is already asleep or about to sleep, it wakes.
        std::lock_guard notifying(mutex);
        signal.notify();
    }
    waiter.join();  // within moments, not after a minute
    EXPECT_TRUE(woke);
}

TEST(WakeupSignalTest, AWaitWithoutNotificationEndsAtItsTimeout) {
    WakeupSignal signal;
    signal.waitFor(signal.generation(), 1'000'000);  // one millisecond
    signal.waitFor(signal.generation(), 0);
    SUCCEED();
}

}  // namespace
}  // namespace halvex
