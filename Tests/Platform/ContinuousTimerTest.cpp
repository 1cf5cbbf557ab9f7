/*
 * Runs delayed work through two timers, one on the queue's manual clock and one on boot time. Both
 * hand due work to the main queue, and releasing the token that after returned cancels the work.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Platform/Dispatch/ContinuousTimer.h"
#include "Platform/Dispatch/DrainedMainQueue.h"

namespace halvex {
namespace {

TEST(ContinuousTimer, OnAManualClockWorkRunsWhenDueAndNeverOnceItsTokenIsReleased) {
    auto clock = std::make_shared<ManualClock>();
    auto queue = std::make_shared<DrainedMainQueue>(clock);
    QueueContinuousTimer timer(queue);
    int kept = 0, released = 0;
    auto keep = timer.after(10, [&] { ++kept; });
    auto drop = timer.after(5, [&] { ++released; });
    drop.reset();
    clock->advance(9.9);
    queue->drain();
    EXPECT_EQ(kept, 0);
    clock->advance(0.1);
    queue->drain();
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(released, 0);
}

TEST(ContinuousTimer, TheBootTimeClockHandsDueWorkToTheQueue) {
    auto queue = std::make_shared<DrainedMainQueue>();
    BootTimeTimer timer(queue);
    const double before = BootTimeTimer::now();
    bool ran = false, released = false;
    // Due at 0.01, before the work at 0.02 that ends the loop, so it would have run by then if the
    // release had not cancelled it.
    auto dropped = timer.after(0.01, [&] { released = true; });
    dropped.reset();
    // The token is held until the end of the test; the work itself calls stop, which lets run
    // return.
    auto token = timer.after(0.02, [&] {
        ran = true;
        queue->stop();
    });
    queue->run();  // waits for the kernel's timer, a few milliseconds
    EXPECT_TRUE(ran);
    EXPECT_FALSE(released);
    EXPECT_GE(BootTimeTimer::now() - before, 0.02);
}

}  // namespace
}  // namespace halvex
