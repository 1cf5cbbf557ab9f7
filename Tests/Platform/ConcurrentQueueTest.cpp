/*
 * Exercises the concurrent queue on real threads: parallel running, the thread limit, delayed work
 * and teardown. Tasks report through counters and are held at gates, so the tests know how many
 * are inside at once without sleeping. Results are read after flush or after the queue is gone,
 * and delays follow a manual clock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "DispatchTestSupport.h"
#include "Platform/Clock.h"
#include "Platform/Dispatch/ConcurrentQueue.h"
#include "Platform/Dispatch/QueueLabels.h"
#include "Platform/Dispatch/ThreadName.h"

namespace halvex {
namespace {

using test::Counter;
using test::Gate;

TEST(ConcurrentQueueTest, RunsBlockingWorkSideBySide) {
    ConcurrentQueue queue(QueueLabels::helperIO);
    constexpr int clients = 6;
    Counter arrived;
    Gate allArrived;
    Counter finished;
    std::mutex namesMutex;
    std::vector<std::string> names;
    for (int i = 0; i < clients; ++i) {
        queue.async([&] {
            {
                // Tasks append in parallel and need the lock; the test thread reads the names only
                // after flush.
                std::lock_guard lock(namesMutex);
                names.push_back(ThreadName::current());
            }
            arrived.add();
            // Each waits for all the others: only possible if they run at once.
            if (allArrived.wait()) finished.add();
        });
    }
    ASSERT_TRUE(arrived.waitFor(clients));
    allArrived.open();
    queue.flush();
    EXPECT_EQ(finished.value(), clients);
    // Linux keeps at most 15 characters of a thread name, so com.halvex.helper.io is cut to
    // com.halvex.help.
    EXPECT_TRUE(
        std::all_of(names.begin(), names.end(), [](const auto& n) { return n == "com.halvex.help"; }));
    EXPECT_EQ(queue.label(), "com.halvex.helper.io");
}

TEST(ConcurrentQueueTest, NeverRunsMoreThanItsThreadLimitAtOnce) {
    ConcurrentQueue queue("test.capped", SystemClock::shared(), 2);
    std::mutex mutex;
    int running = 0;
    int mostAtOnce = 0;
    Counter started;
    Gate release;
    for (int i = 0; i < 5; ++i) {
        queue.async([&] {
            {
                std::lock_guard lock(mutex);
                mostAtOnce = std::max(mostAtOnce, ++running);
            }
            started.add();
            release.wait();
            std::lock_guard lock(mutex);
            --running;
        });
    }
    // Two tasks now hold both threads at the gate, so the other three cannot start until it opens.
    ASSERT_TRUE(started.waitFor(2));
    release.open();
    queue.flush();
    EXPECT_EQ(started.value(), 5);
    EXPECT_EQ(mostAtOnce, 2);
}

TEST(ConcurrentQueueTest, DelayedWorkFollowsTheManualClockAndTeardownDropsIt) {
    auto clock = std::make_shared<ManualClock>();
    Counter ran;
    auto payload = std::make_shared<int>(0);
    std::weak_ptr<int> payloadAlive = payload;
    {
        ConcurrentQueue queue("test.concurrent-delayed", clock);
        queue.asyncAfter(0.2, [&] { ran.add(); });
        // The only strong reference moves into this closure, so payloadAlive expires when the
        // closure is destroyed.
        queue.asyncAfter(3600, [&ran, payload = std::move(payload)] { ran.add(); });
        queue.flush();
        EXPECT_EQ(ran.value(), 0);
        clock->advance(0.2);
        queue.flush();
        EXPECT_EQ(ran.value(), 1);
        // Leaving the scope destroys the queue: these 20 tasks still run, 1 + 20 = 21, while the
        // one due at 3600 is dropped with its payload.
        for (int i = 0; i < 20; ++i) queue.async([&] { ran.add(); });
    }
    EXPECT_EQ(ran.value(), 21);
    EXPECT_TRUE(payloadAlive.expired());
}

TEST(ConcurrentQueueTest, TheGlobalQueueIsSharedAndRunsWork) {
    auto global = ConcurrentQueue::global();
    EXPECT_EQ(global, ConcurrentQueue::global());
    EXPECT_EQ(global->sync([] { return 5; }), 5);
}

}  // namespace
}  // namespace halvex
