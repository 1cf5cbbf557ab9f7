/*
 * Checks that the manager holds at most one system-sleep and one display-sleep assertion, and that
 * its IDs match what the simulated laptop reports. The tests switch assertions through the manager
 * and then read the machine's own list, so a wrong ID or a leaked assertion would show. An ID of 0
 * means that nothing is held.
 */
#include <gtest/gtest.h>

#include "HalvexCore/Assertions/AssertionManager.h"
#include "Support/SimulatedLaptop.h"

namespace halvex {
namespace {

class AssertionManagerTest : public ::testing::Test {
protected:
    // Declared before the manager, so the laptop exists first and is still there when the manager
    // is destroyed.
    test::SimulatedLaptop laptop;
    AssertionManager manager;

    std::vector<PowerAssertion> held() { return laptop.machine().status().assertions; }
};

TEST_F(AssertionManagerTest, HoldsOneAssertionAndKeepsItsFirstReason) {
    manager.setPreventSleep(true, "first reason");
    const std::uint32_t id = manager.preventSleepID();
    EXPECT_NE(id, 0u);
    // Switching on again while held changes nothing: neither the ID nor the recorded name follows
    // the second reason.
    manager.setPreventSleep(true, "second reason");
    EXPECT_EQ(manager.preventSleepID(), id);

    auto assertions = held();
    ASSERT_EQ(assertions.size(), 1u);
    EXPECT_EQ(assertions[0].id, id);
    EXPECT_EQ(assertions[0].type, "PreventSystemSleep");
    EXPECT_EQ(assertions[0].level, 255u);
    EXPECT_EQ(assertions[0].name, "first reason");
    EXPECT_EQ(assertions[0].owner.pid, ::getpid());

    manager.setPreventSleep(false, "ignored");
    EXPECT_EQ(manager.preventSleepID(), 0u);
    EXPECT_TRUE(held().empty());

    manager.setPreventSleep(true, "new reason");
    EXPECT_NE(manager.preventSleepID(), 0u);
    // A release ends the old assertion for good, so switching on again creates a new one with its
    // own ID and reason.
    EXPECT_NE(manager.preventSleepID(), id);
    ASSERT_EQ(held().size(), 1u);
    EXPECT_EQ(held()[0].name, "new reason");
}

TEST_F(AssertionManagerTest, ReleaseAllReleasesBothAndNothingWhenNoneIsHeld) {
    // Releasing with nothing held must be harmless and leave both IDs at 0.
    manager.releaseAll();
    EXPECT_EQ(manager.preventSleepID(), 0u);
    EXPECT_EQ(manager.displayAwakeID(), 0u);

    manager.setPreventSleep(true, "Halvex: keeping the Mac awake while charging");
    manager.setDisplayAwake(true, "Halvex: display awake");
    auto assertions = held();
    ASSERT_EQ(assertions.size(), 2u);
    EXPECT_EQ(assertions[1].type, "NoDisplaySleepAssertion");
    EXPECT_EQ(assertions[1].name, "Halvex: display awake");

    manager.releaseAll();
    EXPECT_EQ(manager.preventSleepID(), 0u);
    EXPECT_EQ(manager.displayAwakeID(), 0u);
    EXPECT_TRUE(held().empty());
}

TEST_F(AssertionManagerTest, AFailedAssertionIsRetriedOnTheNextCall) {
    laptop.stop();
    manager.setPreventSleep(true, "awake");
    // The failed request must not be remembered as held, or the identical call below would be
    // taken for a repeat and skipped.
    EXPECT_EQ(manager.preventSleepID(), 0u);

    laptop.start();
    manager.setPreventSleep(true, "awake");
    EXPECT_NE(manager.preventSleepID(), 0u);
    EXPECT_EQ(held().size(), 1u);
}

}  // namespace
}  // namespace halvex
