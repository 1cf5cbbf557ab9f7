/*
 * Checks how a published value tells its subscribers about assignments and how a Subscription
 * controls that link. Observers run inside set, before the new value is stored, and the link lasts
 * only as long as its Subscription object, so each test keeps that object.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Halvex/Model/Published.h"

namespace halvex {
namespace {

TEST(PublishedTest, EveryAssignmentIsAnnouncedWithTheNewValueBeforeItTakesEffect) {
    Published<std::string> value("old");
    std::vector<std::pair<std::string, std::string>> seen;  // new value, value still stored
    const auto subscription =
        value.subscribe([&](const std::string& next) { seen.emplace_back(next, value.get()); });
    value.set("new");
    value.set("new");
    EXPECT_EQ(value.get(), "new");
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{{"new", "old"}, {"new", "new"}}));
}

TEST(PublishedTest, SubscriptionsEndWhenCancelledDroppedOrMovedOver) {
    Published<int> value;
    int first = 0;
    int second = 0;
    std::optional<Subscription> kept(value.subscribe([&](int) { ++first; }));
    Subscription other = value.subscribe([&](int) { ++second; });
    value.set(1);
    kept.reset();
    value.set(2);
    // Observers are called for 1 and 2 by the old link and for 3 by the new one, hence 2 + 10
    // below.
    other = value.subscribe([&](int) { second += 10; });  // the old one ends here
    value.set(3);
    other.cancel();
    value.set(4);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2 + 10);
}

TEST(PublishedTest, ObserverMayCancelItselfOrSubscribeWhileBeingTold) {
    Published<int> value;
    std::vector<int> calls;
    Subscription self;
    Subscription late;
    // The observer added while 1 is being announced hears only the next value: 102 appears, 101
    // does not.
    self = value.subscribe([&](int v) {
        calls.push_back(v);
        self.cancel();
        late = value.subscribe([&](int w) { calls.push_back(100 + w); });
    });
    value.set(1);
    value.set(2);
    EXPECT_EQ(calls, (std::vector<int>{1, 102}));
}

TEST(PublishedTest, SubscriptionMayOutliveTheValue) {
    Subscription subscription;
    {
        Published<int> value;
        subscription = value.subscribe([](int) {});
    }
    subscription.cancel();  // nothing left to detach from
}

}  // namespace
}  // namespace halvex
