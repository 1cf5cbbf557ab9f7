#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "Platform/IOKit/PowerSourceNotification.h"
#include "Support/SimulatedLaptop.h"

namespace halvex {
namespace {

using namespace std::chrono_literals;

/// Counts the notifications that arrive and lets the test wait for the next one.
class NotificationCounter {
public:
    void count() {
        std::lock_guard lock(mutex_);
        ++count_;
        changed_.notify_all();
    }
    /// Waits until more than `seen` have arrived; the count then.
    int waitPast(int seen, std::chrono::milliseconds timeout = 5s) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, timeout, [&] { return count_ > seen; });
        return count_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

TEST(PowerSourceNotificationTest, WithoutALaptopThereIsNoSubscription) {
    test::TempRoot root;
    EXPECT_EQ(iokit::PowerSourceNotification::create([] {}), nullptr);
}

TEST(PowerSourceNotificationTest, TheAdapterChargingAndTheLevelEachNotify) {
    test::SimulatedLaptop laptop;
    laptop.machine().setCharge(40);
    NotificationCounter counter;
    auto subscription = iokit::PowerSourceNotification::create([&] { counter.count(); });
    ASSERT_NE(subscription, nullptr);

    laptop.machine().unplug();
    int seen = counter.waitPast(0);
    EXPECT_EQ(seen, 1);  // one change, one notification
    laptop.machine().plug();
    seen = counter.waitPast(seen);
    EXPECT_EQ(seen, 2);
    laptop.advance(600);  // charging moves the level
    seen = counter.waitPast(seen);
    EXPECT_EQ(seen, 3);
}

TEST(PowerSourceNotificationTest, TheSubscriptionEndsWhenDestroyedOrWhenTheLaptopStops) {
    test::SimulatedLaptop laptop;
    NotificationCounter counter;
    auto subscription = iokit::PowerSourceNotification::create([&] { counter.count(); });
    ASSERT_NE(subscription, nullptr);
    laptop.stop();         // the laptop ends the subscription's stream
    subscription.reset();  // and its thread has ended or ends now
    laptop.start();

    auto second = iokit::PowerSourceNotification::create([&] { counter.count(); });
    ASSERT_NE(second, nullptr);
    second.reset();  // returns promptly though no event ever came
}

}  // namespace
}  // namespace halvex
