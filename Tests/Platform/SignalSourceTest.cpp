/*
 * Sends real signals to the test process and checks that a source runs its handler on the given
 * queue, leaves the signal alone once cancelled, and refuses a signal that is not blocked. SIGUSR1
 * and SIGUSR2 are blocked during static initialisation; otherwise their default action would end
 * the process.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <memory>

#include "DispatchTestSupport.h"
#include "Platform/Dispatch/DispatchError.h"
#include "Platform/Dispatch/SerialQueue.h"
#include "Platform/Dispatch/SignalMask.h"
#include "Platform/Dispatch/SignalSource.h"

namespace halvex {
namespace {

// What main() does in the programs: block the watched signals before any thread
// starts, so that every thread inherits the mask.
const bool signalsBlocked = [] {
    SignalMask::block({SIGUSR1, SIGUSR2});
    return true;
}();

using test::Counter;

bool isPending(int signal) {
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    return sigismember(&pending, signal) == 1;
}

// Takes the signal off the pending set without waiting. Left there, it could reach a later source
// for the same signal.
void consumePending(int signal) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    const timespec immediately{0, 0};
    sigtimedwait(&set, nullptr, &immediately);
}

TEST(SignalSourceTest, ARaisedSignalRunsTheHandlerOnTheGivenQueue) {
    ASSERT_TRUE(signalsBlocked);
    auto ops = std::make_shared<SerialQueue>("com.halvex.helper.ops");
    Counter handled;
    std::atomic<bool> onQueue{false};  // a signal is no synchronisation the race checker sees
    SignalSource source(SIGUSR1, ops, [&] {
        onQueue = ops->isCurrent();
        handled.add();
    });
    EXPECT_EQ(source.signal(), SIGUSR1);
    ASSERT_EQ(kill(getpid(), SIGUSR1), 0);
    ASSERT_TRUE(handled.waitFor(1));
    ops->flush();
    EXPECT_TRUE(onQueue);

    // Sent after the first was handled, because two pending instances of a standard signal merge
    // into one and the count might never reach 2.
    ASSERT_EQ(kill(getpid(), SIGUSR1), 0);
    EXPECT_TRUE(handled.waitFor(2));
}

TEST(SignalSourceTest, ACancelledSourceLeavesTheSignalPendingAndUnhandled) {
    auto ops = std::make_shared<SerialQueue>("test.cancelled");
    int handled = 0;
    SignalSource source(SIGUSR2, ops, [&] { ++handled; });
    source.cancel();
    // Cancelling twice must be harmless.
    source.cancel();
    EXPECT_TRUE(source.isCancelled());
    ASSERT_EQ(kill(getpid(), SIGUSR2), 0);
    ops->flush();
    EXPECT_EQ(handled, 0);
    EXPECT_TRUE(isPending(SIGUSR2));
    consumePending(SIGUSR2);
}

TEST(SignalSourceTest, AnUnblockedSignalIsRefused) {
    auto ops = std::make_shared<SerialQueue>("test.unblocked");
    // SIGURG is not among the signals blocked at startup, so the constructor has to throw.
    EXPECT_THROW(SignalSource(SIGURG, ops, [] {}), DispatchError);
}

}  // namespace
}  // namespace halvex
