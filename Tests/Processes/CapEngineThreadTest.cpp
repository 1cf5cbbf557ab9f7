/*
 * Runs the engine with its own thread and the real clock, while processes, signals and bands stay
 * scripted. The tests change the groups or the front process from outside, then poll the recorded
 * signals until the thread has acted. Reports arrive through a callback on the engine's thread and
 * are shared with the test under a mutex.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "CapEngineFixture.h"
#include "Halvex/Processes/CapEngine.h"
#include "Platform/Dispatch/ThreadName.h"
#include "RealProcesses.h"

namespace halvex {
namespace {

using test::group;
using Mode = LimitConfig::Mode;

/// The threaded engine over a scripted process table, on the real clock.
class CapEngineThreadTest : public ::testing::Test {
protected:
    CapEngineThreadTest() {
        table.add({.pid = 100});
        table.add({.pid = 101, .ppid = 100});
        // Set before any group exists, and so before there is a thread that could call it.
        engine.onStats = [this](const CapEngineReport& report) {
            std::lock_guard lock(mutex);
            reports.push_back(report);
            threadNames.push_back(ThreadName::current());
            arrived.notify_all();
        };
    }

    // The last stop or continue sent to the pid decides, so STOP, CONT, STOP counts as stopped. A
    // pid that was never signalled counts as running.
    bool stopped(Pid pid) const {
        bool result = false;
        for (const auto& [target, signal] : signals.sent()) {
            if (target == pid && (signal == SIGSTOP || signal == SIGCONT)) result = signal == SIGSTOP;
        }
        return result;
    }
    /// Waits for the report that ends the thread.
    bool waitForEmptyReport() {
        std::unique_lock lock(mutex);
        // The condition is checked before waiting, so a report that came earlier is not missed.
        // After five seconds without one the result is false.
        return arrived.wait_for(lock, std::chrono::seconds(5),
                                [this] { return !reports.empty() && reports.back().empty(); });
    }

    test::ScriptedProcessTable table{500, 501};
    test::RecordingProcessSignals signals{table};
    test::ScriptedProcessControl control{table, signals};
    test::MemoryGuardSlots slots;
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<CapEngineReport> reports;
    std::vector<std::string> threadNames;
    // Last, so that it ends (and sends its last report) before what its callback touches.
    CapEngine engine{{table, signals, control, slots, SystemClock::shared()}};
};

TEST_F(CapEngineThreadTest, TheThreadLivesOnlyWhileGroupsExist) {
    EXPECT_FALSE(engine.threadRunning());
    engine.set({group("g", {100}, {Mode::pause()})});
    EXPECT_TRUE(engine.threadRunning());
    ASSERT_TRUE(test::eventually([this] { return stopped(100) && stopped(101); }));

    engine.set({});
    EXPECT_FALSE(stopped(100) || stopped(101));  // continued before `set` returns
    ASSERT_TRUE(waitForEmptyReport());
    // Checked without polling: once the empty report is here, the engine must no longer count as
    // running.
    EXPECT_FALSE(engine.threadRunning());
    {
        // The block releases the lock before the engine starts again, since its callback needs the
        // same mutex.
        std::lock_guard lock(mutex);
        EXPECT_EQ(std::count_if(reports.begin(), reports.end(), [](const auto& r) { return r.empty(); }), 1);
        // Linux keeps at most 15 characters of a thread name, and this is exactly 15.
        EXPECT_EQ(threadNames.back(), "com.halvex.cap-");
    }

    engine.set({group("g", {100}, {Mode::pause()})});
    EXPECT_TRUE(engine.threadRunning());
    ASSERT_TRUE(test::eventually([this] { return stopped(100); }));
}

TEST_F(CapEngineThreadTest, TheAppInFrontIsContinuedWithoutWaitingForItsStep) {
    engine.set({group("g", {100}, {Mode::pause(), true})});
    ASSERT_TRUE(test::eventually([this] { return stopped(100) && stopped(101); }));
    engine.setFrontmost(100);
    ASSERT_TRUE(test::eventually([this] { return !stopped(100) && !stopped(101); }));
    // 700 belongs to no group, so the pause applies again.
    engine.setFrontmost(700);
    ASSERT_TRUE(test::eventually([this] { return stopped(100) && stopped(101); }));
}

// The local engine has its own control but shares the signals and slots, so its effects show in
// the fixture's records. There is no polling after the block: the destructor must have continued
// both processes and emptied the slots by the time it returns.
TEST_F(CapEngineThreadTest, DestroyingTheEngineContinuesEverything) {
    {
        test::ScriptedProcessControl localControl{table, signals};
        CapEngine local{{table, signals, localControl, slots, SystemClock::shared()}};
        local.set({group("g", {100}, {Mode::pause()})});
        ASSERT_TRUE(test::eventually([this] { return stopped(100) && stopped(101); }));
    }
    EXPECT_FALSE(stopped(100) || stopped(101));
    EXPECT_TRUE(slots.used().empty());
}

}  // namespace
}  // namespace halvex
