/*
 * Checks that sleep and wake announcements arrive in order, once per change of state, and that no
 * subscription is made without a simulated laptop. The callbacks append to a mutex-guarded list
 * and signal a condition variable on which the test waits, so the result doesn't depend on which
 * thread runs them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Desktop/SleepWakeNotification.h"
#include "Support/SimulatedLaptop.h"

namespace halvex {
namespace {

using namespace std::chrono_literals;

/// Keeps the announcements in order and lets the test wait for a number of them.
class Announcements {
public:
    void add(const char* name) {
        std::lock_guard lock(mutex_);
        seen_.push_back(name);
        changed_.notify_all();
    }
    std::vector<std::string> waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        // After 5 s the wait ends anyway and returns what has arrived, so a missing announcement
        // fails the comparison instead of hanging the test.
        changed_.wait_for(lock, 5s, [&] { return seen_.size() >= count; });
        return seen_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> seen_;
};

TEST(SleepWakeNotificationTest, WithoutALaptopThereIsNoSubscription) {
    test::TempRoot root;
    EXPECT_EQ(SleepWakeNotification::create([] {}, [] {}), nullptr);
}

TEST(SleepWakeNotificationTest, SleepAndWakeArriveInOrderAndOnlyOnChange) {
    test::SimulatedLaptop laptop;
    // Declared before the subscription and so destroyed after it, because the callbacks hold a
    // reference to it.
    Announcements announcements;
    auto subscription = SleepWakeNotification::create([&] { announcements.add("sleep"); },
                                                      [&] { announcements.add("wake"); });
    ASSERT_NE(subscription, nullptr);
    auto& sleep = laptop.machine().systemSleep();
    sleep.wake();  // already awake: nothing
    sleep.sleep();
    sleep.sleep();  // already asleep: nothing
    sleep.wake();
    sleep.sleep();
    EXPECT_EQ(announcements.waitFor(3), (std::vector<std::string>{"sleep", "wake", "sleep"}));
    EXPECT_TRUE(sleep.isAsleep());
}

}  // namespace
}  // namespace halvex
