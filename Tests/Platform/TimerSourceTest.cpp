/*
 * Checks when timers fire, with a manual clock in place of real time. A test advances the clock
 * and then drains or flushes the queue, which runs the handlers that fell due, so firing times can
 * be checked exactly and without waiting.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "Platform/Clock.h"
#include "Platform/Dispatch/DrainedMainQueue.h"
#include "Platform/Dispatch/SerialQueue.h"
#include "Platform/Dispatch/TimerSource.h"

namespace halvex {
namespace {

class TimerSourceTest : public ::testing::Test {
protected:
    /// Advances the clock and runs whatever fell due; returns the total firings.
    int after(double seconds) {
        // The clock moves first, because the drain runs only what is due at the time it finds.
        clock->advance(seconds);
        main->drain();
        return fired;
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<DrainedMainQueue> main = std::make_shared<DrainedMainQueue>(clock);
    int fired = 0;
};

TEST_F(TimerSourceTest, FiresAfterTheDelayThenEveryIntervalUntilCancelled) {
    TimerSource timer(main, 0.5, 2, [this] { ++fired; });
    EXPECT_EQ(after(0), 0);
    EXPECT_EQ(after(0.5), 1);
    EXPECT_EQ(after(1.9), 1);
    // The first firing was at 0.5, so the second is due at 2.5; the clock stood at 2.4 one line
    // above.
    EXPECT_EQ(after(0.1), 2);
    EXPECT_EQ(after(2), 3);
    timer.cancel();
    EXPECT_TRUE(timer.isCancelled());
    EXPECT_EQ(after(10), 3);
}

TEST_F(TimerSourceTest, MissedFiringsMergeIntoOneAndThePhaseIsKept) {
    TimerSource timer(main, 10, 10, [this] { ++fired; });
    EXPECT_EQ(after(35), 1);  // 10, 20 and 30 were missed: one firing
    // The clock stands at 39.9. An interval counted from the late firing at 35 would end at 45,
    // not at 40.
    EXPECT_EQ(after(4.9), 1);
    EXPECT_EQ(after(0.1), 2);  // back on the 10 s grid, at 40
}

TEST_F(TimerSourceTest, OneShotAndDestroyedTimers) {
    {
        // An interval of 0 makes the timer fire once and not repeat.
        TimerSource once(main, 3, 0, [this] { ++fired; });
        EXPECT_EQ(after(3), 1);
        EXPECT_EQ(after(30), 1);
    }
    std::optional<TimerSource> dropped;
    dropped.emplace(main, 1, 1, [this] { ++fired; });
    // Destroyed before its first second is over, the timer never fires; the count stays at the 1
    // left by the one-shot.
    dropped.reset();
    EXPECT_EQ(after(5), 1);
}

TEST_F(TimerSourceTest, AHandlerCanCancelItsOwnTimer) {
    std::unique_ptr<TimerSource> timer;
    timer = std::make_unique<TimerSource>(main, 1, 1, [&] {
        // The cancel runs while the timer's own handler is still executing, so it must not wait
        // for that handler to finish.
        if (++fired == 2) timer->cancel();
    });
    EXPECT_EQ(after(1), 1);
    EXPECT_EQ(after(1), 2);
    EXPECT_EQ(after(1), 2);
}

TEST(TimerSourceOnSerialQueueTest, HandlerRunsOnTheQueue) {
    auto clock = std::make_shared<ManualClock>();
    auto queue = std::make_shared<SerialQueue>("com.halvex.helper.ops", clock);
    int fired = 0;
    bool onQueue = true;
    TimerSource watchdog(queue, 10, 10, [&] {
        ++fired;
        onQueue = onQueue && queue->isCurrent();
    });
    for (int i = 0; i < 3; ++i) {
        clock->advance(10);
        // Flushing after each step gives three firings; three advances before one flush would
        // merge into one.
        queue->flush();
    }
    EXPECT_EQ(fired, 3);
    EXPECT_TRUE(onQueue);
}

}  // namespace
}  // namespace halvex
