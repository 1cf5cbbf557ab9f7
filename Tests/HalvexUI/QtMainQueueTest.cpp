/*
 * Tests the queue that brings work from other threads onto the Qt event loop. Submitted work waits
 * until the loop runs, so each test pumps events on its own thread, which is the queue's thread.
 * Delays follow a clock that can be replaced, sync blocks a worker but runs inline on the loop,
 * and destroying the queue drops what is still pending.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "EventLoopWait.h"
#include "Platform/Qt/QtMainQueue.h"

namespace halvex {
namespace {

TEST(MenuBarPlumbingMainQueue, RunsWorkFromAnyThreadOnTheLoopInOrder) {
    QtMainQueue queue;
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> onMain = 0;
    std::thread worker([&] {
        EXPECT_FALSE(queue.isCurrent());
        for (int i = 0; i < 100; ++i) {
            // The index is captured by value, since the loop variable is gone when the work runs.
            queue.async([&, i] {
                if (queue.isCurrent()) ++onMain;
                std::lock_guard lock(mutex);
                order.push_back(i);
            });
        }
    });
    // Joining before any events are processed means all 100 items are queued up first, so the
    // order seen is the queue's own.
    worker.join();
    ASSERT_TRUE(processEventsUntil([&] {
        std::lock_guard lock(mutex);
        return order.size() == 100;
    }));
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
    EXPECT_EQ(onMain.load(), 100);
}

TEST(MenuBarPlumbingMainQueue, WorkSubmittedOnTheLoopNeverRunsInline) {
    QtMainQueue queue;
    bool ran = false;
    queue.async([&] { ran = true; });
    EXPECT_FALSE(ran);
    processPostedEvents();
    EXPECT_TRUE(ran);
}

TEST(MenuBarPlumbingMainQueue, DelayedWorkFallsDueByTheQueuesClock) {
    auto clock = std::make_shared<ManualClock>();
    QtMainQueue queue(clock);
    std::vector<std::string> ran;
    queue.asyncAt(clock->uptime() - 1, [&] { ran.push_back("past"); });
    // The manual clock stands still, so an hour is never reached. The infinite delay must be
    // accepted without turning into a time that is already due.
    queue.asyncAfter(3600, [&] { ran.push_back("hour"); });
    queue.asyncAfter(std::numeric_limits<double>::infinity(), [&] { ran.push_back("never"); });
    processPostedEvents();
    EXPECT_EQ(ran, std::vector<std::string>{"past"});
}

TEST(MenuBarPlumbingMainQueue, ShortDelaysRunOnTheRealClock) {
    QtMainQueue queue;
    std::atomic<bool> ran = false;
    // The submitting thread has ended before the loop runs, so the delay cannot depend on a timer
    // living in that thread.
    std::thread([&] { queue.asyncAfter(0.01, [&] { ran = queue.isCurrent(); }); }).join();
    EXPECT_TRUE(processEventsUntil([&] { return ran.load(); }));
}

TEST(MenuBarPlumbingMainQueue, SyncFromAWorkerWaitsForTheLoop) {
    QtMainQueue queue;
    std::atomic<int> result = 0;
    std::thread worker([&] { result = queue.sync([&] { return queue.isCurrent() ? 42 : -1; }); });
    // Events must be processed before the join: the worker is blocked in sync until the loop runs
    // its work, so joining first would deadlock.
    EXPECT_TRUE(processEventsUntil([&] { return result.load() != 0; }));
    worker.join();
    EXPECT_EQ(result.load(), 42);
    // On the loop itself, sync runs inline instead of waiting for itself.
    EXPECT_EQ(queue.sync([] { return 7; }), 7);
}

TEST(MenuBarPlumbingMainQueue, DestroyingTheQueueDropsPendingWork) {
    bool ran = false;
    {
        QtMainQueue queue;
        queue.async([&] { ran = true; });
        // A delay of zero is pending work as well and is dropped in the same way. The flag
        // outlives the queue, so a late run would be seen.
        queue.asyncAfter(0, [&] { ran = true; });
    }
    processPostedEvents();
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace halvex
