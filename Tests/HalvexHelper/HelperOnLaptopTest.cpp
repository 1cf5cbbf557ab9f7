// The daemon in this process with the system's side of every seam, against the simulated
// laptop, reached through HelperClient on its socket. The daemon's waits move the laptop's
// clock, so the laptop's agent applies a native limit while the daemon polls for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "HelperHarness.h"
#include "Support/SpawnedProcess.h"

namespace halvex {
namespace {

using test::HelperHarness;
using test::outcome;

// nativeSet() returns "ok" only after the agent holds the limit, so the status read next must
// already show 70. The test never calls advance() itself: the daemon's own waits carry the laptop
// to that point.
TEST(HelperOnLaptopTest, NativeSetBelowEightyTakesWhenTheAgentAppliesIt) {
    HelperHarness harness({.model = "native", .laptopPlatform = true});
    harness.start();
    EXPECT_EQ(outcome([] { HelperClient().nativeSet(70); }), "ok");
    const HelperStatus status = HelperClient().status(2);
    EXPECT_TRUE(status.nativeEnabled);
    EXPECT_EQ(status.nativeLimit, 70);
    EXPECT_EQ(status.backend, "nativeMCL");
    EXPECT_TRUE(harness.logged("native limit requested: 70%"));

    EXPECT_EQ(outcome([] { HelperClient().nativeClear(); }), "ok");
    EXPECT_FALSE(HelperClient().status(2).nativeEnabled);
}

TEST(HelperOnLaptopTest, NativeSetReportsWhatTheAgentHoldsWhenItNeverApplies) {
    HelperHarness harness({.model = "native", .laptopPlatform = true});
    harness.start();
    // The agent is told never to apply a limit, so the daemon's polling has to end in an error.
    // The agent then has no limit to report, which is why the text reads "none%". The client gets
    // this text bare, while the log puts the failed request's name before it.
    harness.laptop.machine().withNativeLimit([](NativeChargeLimit& limit, double) {
        limit.setNeverApplies(true);
        return 0;
    });
    EXPECT_EQ(outcome([] { HelperClient().nativeSet(70); }),
              "macOS did not apply the 70% limit (agent reports none%)");
    EXPECT_TRUE(
        harness.logged("request nativeSet failed: macOS did not apply the 70% limit (agent reports none%)"));
}

TEST(HelperOnLaptopTest, SleepAndLowPowerModeGoThroughTheLaptopsPmset) {
    HelperHarness harness({.laptopPlatform = true});
    harness.start();
    HelperClient().setSleepDisabled(true);
    EXPECT_TRUE(harness.laptop.machine().system().powerSettings().sleepDisabled);
    EXPECT_TRUE(std::filesystem::exists(HelperSleep::markerPath()));
    HelperClient().setLowPowerMode(true);
    EXPECT_TRUE(harness.laptop.machine().system().powerSettings().lowPowerMode);

    // Sleep is still disabled when pmset starts to fail, so the daemon must go on counting it as
    // its own. If it forgot that on a failed attempt, nothing would be left to say that sleep has
    // to be handed back.
    harness.laptop.machine().system().setPmsetFault(PmsetFault::fail);
    EXPECT_EQ(outcome([] { HelperClient().setSleepDisabled(false); }), "pmset exited with 1");
    EXPECT_TRUE(HelperClient().status(2).sleepDisabledByHelper);

    // With pmset working again, the same request succeeds and takes the marker away together with
    // the setting.
    harness.laptop.machine().system().setPmsetFault(PmsetFault::none);
    HelperClient().setSleepDisabled(false);
    EXPECT_FALSE(harness.laptop.machine().system().powerSettings().sleepDisabled);
    EXPECT_FALSE(std::filesystem::exists(HelperSleep::markerPath()));
}

TEST(HelperOnLaptopTest, TheMarkerIsDroppedOnlyWhenTheLaptopSaysSleepIsOn) {
    struct Case {
        bool sleepDisabled;
        PmsetFault fault;
        // Whether the restarted daemon takes the disabled sleep as its own; the marker is expected
        // to exist exactly when it does.
        bool adopted;
    };
    // A pmset that fails or prints garbage cannot tell: the marker stays and sleep is
    // handed back as if adopted.
    for (const Case item : {Case{true, PmsetFault::none, true}, Case{false, PmsetFault::none, false},
                            Case{true, PmsetFault::garbage, true}, Case{false, PmsetFault::fail, true}}) {
        // Each case gets its own laptop, so no marker or fault carries over from the one before.
        HelperHarness harness({.laptopPlatform = true});
        // A run that disabled sleep and crashed.
        ASSERT_TRUE(
            harness.process(HelperCommand::sleepDisabled, std::nullopt, std::nullopt, std::nullopt, true).ok);
        // The laptop's state is changed behind the daemon's back, and only after the command,
        // which needs a working pmset to leave its marker. Both settings must be in place before
        // restart(), because the new daemon decides about the marker as it starts. In the second
        // case sleep is on and pmset answers, so the marker goes; in the fourth sleep is on too,
        // but pmset fails, so it stays.
        harness.laptop.machine().system().setSleepDisabled(item.sleepDisabled);
        harness.laptop.machine().system().setPmsetFault(item.fault);
        harness.restart();
        const std::string name =
            std::string(pmsetFaultName(item.fault)) + (item.sleepDisabled ? " disabled" : " enabled");
        EXPECT_EQ(harness.daemon->sleepDisabledByHelper(), item.adopted) << name;
        EXPECT_EQ(std::filesystem::exists(HelperSleep::markerPath()), item.adopted) << name;
    }
}

TEST(HelperOnLaptopTest, TheLaptopsConsoleUserIsAdmitted) {
    HelperHarness harness({.laptopPlatform = true});
    harness.laptop.machine().system().setConsoleUser(ConsoleSession{501, 20});
    harness.start();
    EXPECT_TRUE(harness.logged("listening on " + HelperServer::socketPath() + ", console uid 501"));
    // The peer runs as 65534 while 501 is at the console, so its connection is closed without a
    // reply. Once the console session is 65534 the same line is answered, with neither restart()
    // nor advance() in between: the running daemon has to notice the change by itself.
    EXPECT_EQ(test::exchangeAsNobody(R"({"id":"A","command":"ping"})"), 2);
    harness.laptop.machine().system().setConsoleUser(ConsoleSession{65534, 65534});
    EXPECT_EQ(test::exchangeAsNobody(R"({"id":"A","command":"ping"})"), 0);
}

}  // namespace
}  // namespace halvex
