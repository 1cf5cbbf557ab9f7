/*
 * Runs the console user, low power mode, preference and notification calls against a simulated
 * laptop, and once without one. The laptop tests set or read one side through the machine object
 * and the other through the platform calls, so a check passes only if the two are connected.
 * Preference changes stay pending until their domain is synchronized, and the charge limit follows
 * its domain after a notification and a delay.
 */
#include <gtest/gtest.h>

#include "Machine/NativeChargeLimit.h"
#include "Platform/ConsoleUser.h"
#include "Platform/DarwinNotify.h"
#include "Platform/Preferences.h"
#include "Platform/ProcessInfo.h"
#include "Support/SimulatedLaptop.h"

namespace halvex {
namespace {

using nlohmann::json;

TEST(SystemStandInTest, WithoutALaptopNothingAnswers) {
    test::TempRoot root;
    EXPECT_EQ(copyConsoleUser(), std::nullopt);
    EXPECT_FALSE(ProcessInfo::isLowPowerModeEnabled());
    EXPECT_FALSE(DarwinNotify::post("com.example.nobody-listens"));
    // The set only leaves a pending change, so the missing laptop shows at the synchronize.
    Preferences::setAppValue("key", json(1), "com.example.unsynced");
    EXPECT_FALSE(Preferences::appSynchronize("com.example.unsynced"));
}

class SystemStandInLaptopTest : public ::testing::Test {
protected:
    test::SimulatedLaptop laptop{"native"};
};

TEST_F(SystemStandInLaptopTest, TheConsoleUserAndLowPowerModeAreTheLaptops) {
    EXPECT_EQ(copyConsoleUser(), (ConsoleUserIds{0, 0}));
    // The first call has already returned 0 and 0, so the next one must ask the laptop again and
    // not repeat an earlier answer.
    laptop.machine().system().setConsoleUser({501, 20});
    EXPECT_EQ(copyConsoleUser(), (ConsoleUserIds{501, 20}));

    EXPECT_FALSE(ProcessInfo::isLowPowerModeEnabled());
    laptop.machine().system().setLowPowerMode(true);
    EXPECT_TRUE(ProcessInfo::isLowPowerModeEnabled());
}

TEST_F(SystemStandInLaptopTest, PreferenceChangesWaitForTheSynchronize) {
    Preferences::setAppValue("kept", json("text"), "com.example.app");
    Preferences::setAppValue("gone", json(1), "com.example.app");
    // The last change to a key wins: this removal cancels the pending 1, and the synchronize below
    // delivers "kept" alone.
    Preferences::setAppValue("gone", std::nullopt, "com.example.app");
    Preferences::setAppValue("elsewhere", json(true), "com.example.other");
    EXPECT_EQ(laptop.machine().system().readPreferences(0, "com.example.app"), json::object());

    EXPECT_TRUE(Preferences::appSynchronize("com.example.app"));
    EXPECT_EQ(laptop.machine().system().readPreferences(0, "com.example.app"), json({{"kept", "text"}}));
    // A synchronize covers one domain, so "elsewhere" stays pending until its own domain is
    // synchronized at the end.
    EXPECT_EQ(laptop.machine().system().readPreferences(0, "com.example.other"), json::object());

    // A synchronize that fails keeps the changes for the next one.
    Preferences::setAppValue("kept", std::nullopt, "com.example.app");
    laptop.stop();
    EXPECT_FALSE(Preferences::appSynchronize("com.example.app"));
    laptop.start();
    EXPECT_TRUE(Preferences::appSynchronize("com.example.app"));
    EXPECT_EQ(laptop.machine().system().readPreferences(0, "com.example.app"), json::object());
    // This change has been pending since before the stop; neither the restart nor the other
    // domain's synchronizes dropped it.
    EXPECT_TRUE(Preferences::appSynchronize("com.example.other"));
    EXPECT_EQ(laptop.machine().system().readPreferences(0, "com.example.other"), json({{"elsewhere", true}}));
}

TEST_F(SystemStandInLaptopTest, TheAgentFollowsTheDomainOnceNotified) {
    const std::string domain(NativeChargeLimit::preferenceDomain);
    Preferences::setAppValue("MCLTempDisabledUntilDate", std::nullopt, domain);
    Preferences::setAppValue("mclLimitValue", json(70), domain);
    Preferences::setAppValue("MCLFeatureState", json(1), domain);
    ASSERT_TRUE(Preferences::appSynchronize(domain));
    // The notification carries a name and no values, so the domain has to be synchronized before
    // it is posted.
    EXPECT_TRUE(DarwinNotify::post(NativeChargeLimit::changedNotification));
    EXPECT_EQ(laptop.machine().system().postedNotifications().back(),
              (PostedNotification{std::string(NativeChargeLimit::changedNotification), 0}));

    laptop.advance(NativeChargeLimit::applyDelaySeconds);
    const MachineStatus status = laptop.machine().status();
    EXPECT_TRUE(status.nativeLimitEnabled);
    EXPECT_EQ(status.nativeLimit, 70);
}

}  // namespace
}  // namespace halvex
