/*
 * Follows named notifications from post, which only queues them, to the handlers, which run when
 * the test drains the main queue. The object returned by observe carries the subscription:
 * cancelling or destroying it ends delivery.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Dispatch/DrainedMainQueue.h"
#include "Platform/Notifications/NotificationCenter.h"

namespace halvex {
namespace {

struct NotificationCenterFixture : ::testing::Test {
    std::shared_ptr<DrainedMainQueue> main = std::make_shared<DrainedMainQueue>();
    // Has to be declared after main, because members are built in order and this one is given that
    // queue.
    NotificationCenter center{main};
};

TEST_F(NotificationCenterFixture, DeliversByNameOnTheMainQueueInPostingOrder) {
    std::vector<std::string> seen;
    auto routes = center.observe("route", [&](const std::any& object) {
        const auto* text = notificationObject<std::string>(object);
        seen.push_back(text ? *text : "(none)");
    });
    // Kept in a variable because a discarded observation would end at once.
    auto other = center.observe("other", [&](const std::any&) { seen.push_back("other"); });

    std::thread poster([&] {
        center.post("route", std::string("limit"));
        center.post("route");
        center.post("unobserved", 7);
        center.post("route", 42);  // not a string: read as none
    });
    poster.join();
    EXPECT_TRUE(seen.empty()) << "nothing runs inside post";
    main->drain();
    EXPECT_EQ(seen, (std::vector<std::string>{"limit", "(none)", "(none)"}));
}

TEST_F(NotificationCenterFixture, AnEndedObservationHearsNothingAlreadyOnItsWay) {
    int calls = 0;
    auto observation = center.observe("route", [&](const std::any&) { ++calls; });
    center.post("route");
    // The first post is already queued here, so the subscription must be looked at again on
    // delivery, not just when posting.
    observation.cancel();
    center.post("route");
    main->drain();
    EXPECT_EQ(calls, 0);

    {
        auto scoped = center.observe("route", [&](const std::any&) { ++calls; });
        center.post("route");
        main->drain();
    }
    center.post("route");
    main->drain();
    // The one call is the post drained inside the block; the post after it finds the scoped
    // observation gone.
    EXPECT_EQ(calls, 1);
}

TEST_F(NotificationCenterFixture, AnObservationMayOutliveItsCentre) {
    NotificationCenter::Observation survivor;
    {
        NotificationCenter shortLived(main);
        survivor = shortLived.observe("x", [](const std::any&) {});
    }
    // The centre is already destroyed, so cancel has to cope without it; reaching the next line is
    // the whole check.
    survivor.cancel();
    SUCCEED();
}

}  // namespace
}  // namespace halvex
