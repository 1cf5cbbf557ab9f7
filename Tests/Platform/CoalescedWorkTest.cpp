#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "Platform/Clock.h"
#include "Platform/Dispatch/CoalescedWork.h"
#include "Platform/Dispatch/DrainedMainQueue.h"

namespace halvex {
namespace {

/// Work that records the state it saw each time it ran.
class CoalescedWorkTest : public ::testing::Test {
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<DrainedMainQueue> queue = std::make_shared<DrainedMainQueue>(clock);
    int state = 0;
    std::vector<int> runs;
    std::optional<CoalescedWork> work{std::in_place, queue, 1.0, [this] { runs.push_back(state); }};

    /// Changes the state and asks for the work, as a setter does.
    void change(int value) {
        state = value;
        work->request();
        queue->drain();
    }
};

TEST_F(CoalescedWorkTest, ABurstRunsOnceAtOnceAndOnceMoreWithItsLastState) {
    for (int value = 1; value <= 1000; ++value) change(value);
    EXPECT_EQ(runs, std::vector<int>{1}) << "the first of a quiet spell runs at once";
    EXPECT_TRUE(work->waiting());
    clock->advance(0.5);
    queue->drain();
    EXPECT_EQ(runs, std::vector<int>{1});
    clock->advance(0.5);
    queue->drain();
    EXPECT_EQ(runs, (std::vector<int>{1, 1000})) << "the rest together, with the last state";
    EXPECT_FALSE(work->waiting());

    // Within the interval after that run, a change waits again; after a quiet spell it runs at once.
    change(1001);
    EXPECT_EQ(runs.size(), 2u);
    clock->advance(1.0);
    queue->drain();
    EXPECT_EQ(runs.back(), 1001);
    clock->advance(5.0);
    change(1002);
    EXPECT_EQ(runs, (std::vector<int>{1, 1000, 1001, 1002}));
}

TEST_F(CoalescedWorkTest, AFlushRunsWhatWaitsOnceAndADroppedOneNeverRuns) {
    work->flush();
    EXPECT_TRUE(runs.empty()) << "nothing waited";
    change(1);
    change(2);
    change(3);
    work->flush();
    EXPECT_EQ(runs, (std::vector<int>{1, 3}));
    EXPECT_FALSE(work->waiting());
    // The delayed run that the flush took over does not run again.
    clock->advance(1.0);
    queue->drain();
    EXPECT_EQ(runs, (std::vector<int>{1, 3}));

    change(4);
    change(5);
    EXPECT_TRUE(work->waiting());
    work.reset();
    clock->advance(5.0);
    EXPECT_EQ(queue->drain(), 1u);
    EXPECT_EQ(runs, (std::vector<int>{1, 3, 4})) << "a run still waiting goes with its owner";
}

}  // namespace
}  // namespace halvex
