/*
 * Checks the queue's promises: submission order on one thread, inline sync from its own work,
 * delayed work, teardown, and an error when work is lost. Work writes to plain local variables, so
 * a flush, a sync or the queue's destruction has to come before the test thread reads them.
 * Delayed work follows a manual clock that moves when the test advances it, which keeps these
 * cases free of real sleeping. Gates hold work at a known point where teardown has to meet a busy
 * queue.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "DispatchTestSupport.h"
#include "Platform/Clock.h"
#include "Platform/Dispatch/DispatchError.h"
#include "Platform/Dispatch/QueueLabels.h"
#include "Platform/Dispatch/SerialQueue.h"
#include "Platform/Dispatch/ThreadName.h"

namespace halvex {
namespace {

using test::Gate;

TEST(SerialQueueTest, RunsWorkInOrderOnOneThreadNamedAfterTheLabel) {
    SerialQueue queue(QueueLabels::helperControl);
    std::vector<int> order;
    std::set<std::thread::id> threads;
    std::string threadName;
    for (int i = 0; i < 200; ++i) {
        // The index is captured by value because the loop moves on before the work runs. The other
        // captures are references, valid because the flush below waits for all 200 items.
        queue.async([&, i] {
            order.push_back(i);
            threads.insert(std::this_thread::get_id());
            threadName = ThreadName::current();
        });
    }
    queue.flush();
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), std::this_thread::get_id());
    // The 25-byte label is cut to its first 15 bytes for the thread, while label() keeps it whole.
    EXPECT_EQ(threadName, "com.halvex.help");
    EXPECT_EQ(queue.label(), "com.halvex.helper.control");
}

// Linux thread names hold 15 bytes plus a terminating zero. With é taking two bytes,
// "fourteen-bytes" plus é needs 16, so the whole character goes and 14 bytes remain.
// "thirteen-byte" plus é is exactly 15, so é stays and the x is dropped.
TEST(SerialQueueTest, ThreadNamesAreCutOnACharacterBoundary) {
    struct Case {
        std::string label;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"com.halvex.engine", "com.halvex.engi"},
        {"short", "short"},
        {"exactly-15-byte", "exactly-15-byte"},
        {"fourteen-bytes\xC3\xA9", "fourteen-bytes"},  // é would straddle the limit
        {"thirteen-byte\xC3\xA9x", "thirteen-byte\xC3\xA9"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ThreadName::shortened(c.label), c.expected) << c.label;
}

TEST(SerialQueueTest, SyncReturnsTheResultAfterEarlierWorkAndRethrows) {
    SerialQueue queue("test.sync");
    std::vector<int> order;
    queue.async([&] { order.push_back(1); });
    const int result = queue.sync([&] {
        order.push_back(2);
        return 42;
    });
    EXPECT_EQ(result, 42);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    // The exception crosses from the work to the caller of sync. The next call shows that it did
    // not end the queue's thread.
    EXPECT_THROW(queue.sync([] { throw std::runtime_error("inside"); }), std::runtime_error);
    EXPECT_EQ(queue.sync([] { return std::string("still running"); }), "still running");
}

TEST(SerialQueueTest, SyncFromItsOwnWorkRunsInlineAheadOfQueuedWork) {
    SerialQueue queue("test.reentrant");
    std::vector<std::string> order;
    queue.async([&] {
        order.push_back("outer");
        queue.async([&] { order.push_back("queued"); });
        // The outer work occupies the queue's single thread, so a nested sync that waited for its
        // turn would never return. Running inline also puts it ahead of "queued", which was
        // submitted earlier.
        const bool inside = queue.sync([&] {
            order.push_back("inline");
            return queue.isCurrent();
        });
        EXPECT_TRUE(inside);
    });
    queue.flush();
    EXPECT_EQ(order, (std::vector<std::string>{"outer", "inline", "queued"}));
    EXPECT_FALSE(queue.isCurrent());
}

TEST(SerialQueueTest, SyncAndAsyncAcrossQueuesDoNotBlockEachOther) {
    SerialQueue engine(QueueLabels::engine);
    SerialQueue model(QueueLabels::model);
    std::vector<std::string> modelLog;
    // The engine waits for the model, which meanwhile posts back to the engine.
    const int answer = engine.sync([&] {
        // The engine's thread is blocked here until the model answers. The model's post back to
        // the engine must therefore just enqueue; it runs after the outer sync has finished.
        return model.sync([&] {
            engine.async([&] { model.async([&] { modelLog.push_back("round trip"); }); });
            modelLog.push_back("asked");
            return 7;
        });
    });
    EXPECT_EQ(answer, 7);
    // The engine goes first because its pending item posts the last item to the model. Flushed the
    // other way round, the model could be found empty before "round trip" had been submitted.
    engine.flush();
    model.flush();
    EXPECT_EQ(modelLog, (std::vector<std::string>{"asked", "round trip"}));
}

TEST(SerialQueueTest, DelayedWorkFallsDueWhenAManualClockIsAdvanced) {
    auto clock = std::make_shared<ManualClock>();
    SerialQueue queue("test.delayed", clock);
    std::vector<std::string> order;
    queue.asyncAfter(5, [&] { order.push_back("5 s, first"); });
    queue.asyncAfter(2, [&] { order.push_back("2 s"); });
    queue.asyncAfter(5, [&] { order.push_back("5 s, second"); });
    // A negative delay counts as due at once, so this runs ahead of "now", which is submitted
    // after it.
    queue.asyncAfter(-1, [&] { order.push_back("negative delay"); });
    queue.asyncAfter(std::numeric_limits<double>::infinity(), [&] { order.push_back("never"); });
    queue.async([&] { order.push_back("now"); });
    queue.flush();
    EXPECT_EQ(order, (std::vector<std::string>{"negative delay", "now"}));

    clock->advance(4.9);
    queue.flush();
    EXPECT_EQ(order.size(), 3u);
    EXPECT_EQ(order.back(), "2 s");

    // At 4.9 s just the 2 s item was due. This step reaches 5 s, where work due at exactly that
    // time runs, and the two items with equal due times keep their submission order.
    clock->advance(0.1);
    queue.flush();
    EXPECT_EQ(order, (std::vector<std::string>{"negative delay", "now", "2 s", "5 s, first", "5 s, second"}));

    // Even a huge jump does not make an infinite delay fall due, so the count stays at five.
    clock->advance(1e9);
    queue.flush();
    EXPECT_EQ(order.size(), 5u);
}

TEST(SerialQueueTest, DueDelayedWorkRunsBeforeWorkSubmittedLater) {
    auto clock = std::make_shared<ManualClock>();
    SerialQueue queue("test.due-first", clock);
    std::vector<std::string> order;
    queue.asyncAfter(1, [&] { order.push_back("delayed"); });
    clock->advance(1);
    // No flush: submitting is enough for the queue to notice the due work.
    queue.sync([&] { order.push_back("submitted after"); });
    EXPECT_EQ(order, (std::vector<std::string>{"delayed", "submitted after"}));
}

TEST(SerialQueueTest, DestructionFinishesSubmittedWorkAndDropsDelayedWork) {
    auto clock = std::make_shared<ManualClock>();
    int ran = 0;
    auto delayedPayload = std::make_shared<int>(0);
    std::weak_ptr<int> delayedAlive = delayedPayload;
    bool delayedRan = false;
    Gate started;
    Gate release;
    {
        SerialQueue queue("test.teardown", clock);
        // Holds the queue's thread so that the 100 increments pile up behind it and are still
        // waiting when the gate opens just before destruction.
        queue.async([&] {
            started.open();
            release.wait();
        });
        for (int i = 0; i < 100; ++i) queue.async([&] { ++ran; });
        // The closure becomes the sole owner of the payload. An expired weak pointer afterwards
        // proves that the dropped work was destroyed, not merely left unrun.
        queue.asyncAfter(60, [&, payload = std::move(delayedPayload)] { delayedRan = true; });
        ASSERT_TRUE(started.wait());
        release.open();
    }
    EXPECT_EQ(ran, 100);
    EXPECT_FALSE(delayedRan);
    EXPECT_TRUE(delayedAlive.expired());
}

TEST(SerialQueueTest, AQueueReleasedByItsOwnWorkFinishesAndEndsItsThread) {
    auto queue = std::make_shared<SerialQueue>("test.self-release");
    auto release = std::make_shared<Gate>();
    auto done = std::make_shared<Gate>();
    // Waiting on the gate keeps this work, and its reference to the queue, alive until reset() has
    // dropped the test's own. The queue is then destroyed on its own thread, which cannot join
    // itself, and the second item must still run. The gates are shared so that they outlive the
    // test function if it returns first.
    queue->async([keep = queue, release] { release->wait(); });  // the last owner after reset()
    queue->async([done] { done->open(); });
    queue.reset();
    release->open();
    EXPECT_TRUE(done->wait());
}

TEST(SerialQueueTest, FlushFromTheQueueItselfIsRefused) {
    SerialQueue queue("test.flush-self");
    bool refused = false;
    queue.sync([&] {
        try {
            // Flushing waits for submitted work to finish, which here would include the very work
            // that is calling it.
            queue.flush();
        } catch (const DispatchError&) {
            refused = true;
        }
    });
    EXPECT_TRUE(refused);
}

/// A queue that loses everything handed to it.
class DroppingQueue final : public DispatchQueue {
public:
    DroppingQueue() : DispatchQueue("test.dropping", SystemClock::shared()) {}
    // The task is destroyed on return without having run. sync must take that as the end of its
    // wait, since no result will ever arrive.
    void async(Task) override {}
    void asyncAt(double, Task) override {}
    bool isCurrent() const override { return false; }
};

TEST(DispatchQueueTest, SyncOnAQueueThatDropsTheWorkThrowsInsteadOfWaitingForever) {
    DroppingQueue queue;
    bool ran = false;
    try {
        queue.sync([&] { ran = true; });
        FAIL() << "sync returned";
    } catch (const DispatchError& error) {
        // The message carries the queue's label, so the text changes if the label given in the
        // constructor does.
        EXPECT_STREQ(error.what(), "The queue test.dropping stopped before the work could run");
    }
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace halvex
