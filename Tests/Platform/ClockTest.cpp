/*
 * Checks the date scale, a manual clock driven by its sleeper, and the resolving of fixed paths
 * under a temporary root.
 */
#include <gtest/gtest.h>

#include "Platform/Clock.h"
#include "Platform/RootPrefix.h"
#include "Support/TempDirectory.h"

namespace halvex {

TEST(DateTest, ReferenceDateAndDistantPastAreReal) {
    EXPECT_DOUBLE_EQ(Date::fromUnix(978307200.0).secondsSinceReference, 0.0);
    const Date now = SystemClock().now();
    EXPECT_GT(now - Date::distantPast(), 6e10);
    EXPECT_LT(Date::distantPast(), now);
    EXPECT_LT(now, Date::distantFuture());
}

TEST(ManualClockTest, SleeperAdvancesTheClockAndNothingElse) {
    auto clock = std::make_shared<ManualClock>(Date{100});
    ManualSleeper sleeper(clock);
    sleeper.sleep(90);
    sleeper.sleep(-5);
    // 100 + 90 = 190: the sleep of -5 moves neither the clock nor the total slept.
    EXPECT_DOUBLE_EQ(clock->now().secondsSinceReference, 190);
    EXPECT_DOUBLE_EQ(sleeper.slept(), 90);
    const double before = clock->uptime();
    clock->set(Date{50});
    EXPECT_DOUBLE_EQ(clock->uptime(), before);  // uptime never goes back
}

TEST(RootPrefixTest, ResolvesFixedPathsUnderATemporaryRoot) {
    // Has to be alive while resolve runs; the absolute path is then appended to this root.
    test::TempRoot root;
    EXPECT_EQ(RootPrefix::resolve("/var/run/x.sock"), root.path() + "/var/run/x.sock");
}

}  // namespace halvex
