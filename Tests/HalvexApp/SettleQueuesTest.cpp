#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Clock.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/DrainedMainQueue.h"
#include "Platform/Dispatch/SerialQueue.h"
#include "Platform/Dispatch/TimerSource.h"
#include "Support/App/SettleQueues.h"

namespace halvex::test {
namespace {

/// A main queue and two worker queues on one manual clock, as the model's fixtures have them.
struct Queues {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<DrainedMainQueue> main = std::make_shared<DrainedMainQueue>(clock);
    SerialQueue work{"com.halvex.test.work", clock};
    SerialQueue power{"com.halvex.test.power", clock};

    bool settle() { return settleQueues(*main, {&work, &power}); }
};

TEST(SettleQueuesTest, FollowsWorkAcrossQueuesToItsEndWhileATimerWaitsOnTheMainQueue) {
    Queues q;
    std::vector<std::string> seen;
    int fired = 0;
    // A repeating timer on the main queue always leaves its next firing waiting there.
    TimerSource timer(q.main, 2, 2, [&] { ++fired; });
    q.work.async([&] {
        q.power.async([&] {
            q.main->async([&] {
                seen.push_back("main");
                q.work.async([&] {
                    q.main->asyncAfter(0, [&] { seen.push_back("due at once"); });
                    q.main->asyncAfter(5, [&] { seen.push_back("five seconds on"); });
                });
            });
        });
    });

    EXPECT_TRUE(q.settle());
    EXPECT_EQ(seen, (std::vector<std::string>{"main", "due at once"}));
    EXPECT_EQ(fired, 0);

    // What waits falls due only as the clock moves.
    q.clock->advance(5);
    EXPECT_TRUE(q.settle());
    EXPECT_EQ(seen.back(), "five seconds on");
    EXPECT_EQ(fired, 1);
}

TEST(SettleQueuesTest, GivesUpOnWorkThatNeverEnds) {
    // Outlive the queues, whose last work still reads them.
    int runs = 0;
    std::function<void()> again;
    Queues q;
    again = [&] {
        ++runs;
        q.work.async([&] { q.main->async(again); });
    };
    q.main->async(again);

    EXPECT_FALSE(q.settle());
    EXPECT_GT(runs, 1);
}

}  // namespace
}  // namespace halvex::test
