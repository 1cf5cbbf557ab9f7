/*
 * Drives a main queue whose work waits until a thread drains it or sits in run(). Work is posted
 * from a serial queue, from inside a running item and from a worker thread, and the tests compare
 * the order it ran in, the pending count and the number each drain returns.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Clock.h"
#include "Platform/Dispatch/DrainedMainQueue.h"
#include "Platform/Dispatch/SerialQueue.h"

namespace halvex {
namespace {

TEST(DrainedMainQueueTest, RunsNothingUntilDrainedThenEverythingInOrder) {
    auto main = std::make_shared<DrainedMainQueue>();
    SerialQueue engine("com.halvex.engine");
    std::vector<int> seen;
    for (int i = 0; i < 100; ++i) {
        engine.async([&, i] { main->async([&, i] { seen.push_back(i); }); });
    }
    // Waits for the engine's hundred blocks, so each inner post has reached main before the counts
    // are read.
    engine.flush();
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(main->pendingCount(), 100u);
    EXPECT_EQ(main->drain(), 100u);
    ASSERT_EQ(seen.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);
    EXPECT_EQ(main->drain(), 0u);
}

TEST(DrainedMainQueueTest, DrainRunsFollowUpsAndDueWorkButNotFutureWork) {
    auto clock = std::make_shared<ManualClock>();
    DrainedMainQueue main(clock);
    std::vector<std::string> order;
    bool currentInside = false;
    main.async([&] {
        order.push_back("first");
        currentInside = main.isCurrent();
        main.async([&] { order.push_back("follow-up"); });
        main.asyncAfter(0, [&] { order.push_back("due at once"); });
        main.asyncAfter(0.7, [&] { order.push_back("0.7 s later"); });
        EXPECT_EQ(main.drain(), 0u);  // no nested draining inside the queue's own work
    });
    main.async([&] { order.push_back("second"); });
    // Counts first, second and the two due items that first posted; the 0.7 s item stays pending.
    EXPECT_EQ(main.drain(), 4u);
    EXPECT_TRUE(currentInside);
    EXPECT_FALSE(main.isCurrent());
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "follow-up", "due at once"}));
    EXPECT_EQ(main.pendingCount(), 1u);
    clock->advance(0.7);
    EXPECT_EQ(main.drain(), 1u);
    EXPECT_EQ(order.back(), "0.7 s later");
}

TEST(DrainedMainQueueTest, RunServesSyncCallsFromOtherThreadsUntilStopped) {
    DrainedMainQueue main;
    int answer = 0;
    std::thread worker([&] {
        // sync holds the worker until run() on the test thread has executed the lambda. Calling
        // stop() earlier could end run() with the call unserved.
        answer = main.sync([&] { return main.isCurrent() ? 11 : -1; });
        main.stop();
    });
    main.run();
    worker.join();
    EXPECT_EQ(answer, 11);
}

}  // namespace
}  // namespace halvex
