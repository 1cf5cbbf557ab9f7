// Copy diagnostics pressed in the real application while another user has put a FIFO at
// the daemon's log path (var/log is writable by all): a report that opened it would wait for
// ever on the model's work queue, the ticks would stop and SIGTERM would not end the
// application. The button is pressed through the accessibility bus.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <iostream>
#include <string>

#include "Support/AccessibilityClient.h"
#include "Support/DisplayRequired.h"
#include "Support/OtherUser.h"
#include "Support/PollUntil.h"
#include "Support/PrivateDisplay.h"
#include "Support/PrivateSessionBus.h"
#include "Support/SimulatedLaptop.h"
#include "Support/SpawnedProcess.h"
#include "Support/TempDirectory.h"

namespace halvex::test {
namespace {

#ifdef HALVEX_BUNDLE_DIR

TEST(DiagnosticsEndToEnd, AFifoAtTheLogPathHoldsNeitherTheReportNorTheQuit) {
    const std::string missing = PrivateSessionBus::missingDesktopPrograms();
    if (!missing.empty())
        GTEST_SKIP() << "this machine lacks " << missing << " (scripts/deps.sh installs it)";

    SimulatedLaptop laptop("firmware");
    const std::string logFolder = laptop.rootPath() + "/var/log";
    ASSERT_EQ(::chmod(laptop.rootPath().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(logFolder.c_str(), 01777), 0);
    const std::string log = logFolder + "/halvex-helper.log";
    ASSERT_EQ(asOtherUser(65534, [&] { return ::mkfifo(log.c_str(), 0666) == 0 ? 0 : 1; }), 0);

    TempDirectory work;
    const std::string home = work.file("home");
    makeDesktopFolders(work.path());
    PrivateDisplay display;
    HALVEX_REQUIRE_DISPLAY(display);
    PrivateSessionBus bus(work.file("bus-runtime"), home);

    const std::string program = std::string(HALVEX_BUNDLE_DIR) + "/Contents/MacOS/Halvex";
    const SpawnedProcess::Options options{
        .newSession = true,
        .environment = desktopApplicationEnvironment(laptop.rootPath(), display.name(), bus, work.path())};
    SpawnedProcess running(program, {program}, options);
    AccessibilityClient accessibility(bus.address());
    std::optional<AccessibilityClient::Node> application;
    ASSERT_TRUE(pollUntil(60, [&] {
        return (application = accessibility.application(running.pid())).has_value();
    })) << "the application never appeared on the accessibility bus";

    // The settings window's Helper pane, opened as a user's link opens it.
    SpawnedProcess second(program, {program, "halvex://settings/helper"}, options);
    const auto handedOver = second.reap(60);
    ASSERT_TRUE(handedOver && WIFEXITED(*handedOver) && WEXITSTATUS(*handedOver) == 0)
        << "the second launch did not hand its link over";
    std::optional<AccessibilityClient::Node> copy;
    ASSERT_TRUE(pollUntil(60, [&] {
        return (copy = accessibility.findShowing(*application, "push button", "Copy diagnostics"))
            .has_value();
    })) << "no Copy diagnostics button showed in the Helper pane";
    ASSERT_TRUE(accessibility.doFirstAction(*copy));
    EXPECT_TRUE(pollUntil(60, [&] {
        return accessibility
            .findShowing(*application, "label", "Diagnostics copied. Paste them into your support email.")
            .has_value();
    })) << "the report was never copied";

    const auto began = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(running.pid(), SIGTERM), 0);
    const auto status = running.reap(60);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
    std::cout << "[ measure ] exit " << took.count() << " s after SIGTERM\n";
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << "SIGTERM did not end the application";
}

#endif

}  // namespace
}  // namespace halvex::test
