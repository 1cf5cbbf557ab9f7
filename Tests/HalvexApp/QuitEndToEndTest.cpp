// Quitting the real application while the daemon does not answer. After an install whose
// script started nothing, the quit waited out the wait for the daemon (10 s); with the daemon
// stopped, it waited out the probe in flight and the release of an adapter cut that was never
// made (4 s a write). With nothing to hand back, the application now ends at once. Each quit
// is held against a quit of the same program measured beside it, which a busy machine slows
// as much.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "Machine/AdminPrompt.h"
#include "Platform/Dispatch/QueueLabels.h"
#include "Platform/Dispatch/ThreadName.h"
#include "Platform/Subprocess.h"
#include "Support/AccessibilityClient.h"
#include "Support/DisplayRequired.h"
#include "Support/PollUntil.h"
#include "Support/PrivateDisplay.h"
#include "Support/PrivateSessionBus.h"
#include "Support/SimulatedLaptop.h"
#include "Support/SpawnedProcess.h"
#include "Support/TempDirectory.h"

namespace halvex::test {
namespace {

#ifdef HALVEX_BUNDLE_DIR

namespace fs = std::filesystem;

/// How much longer than the quit beside it a quit may take: well under what one daemon
/// time-out adds (a write waits 4 s), well over what a busy machine makes two quits differ.
constexpr double slack = 2.5;

/// Whether a thread of process `pid` named after the queue `label` waits in a receive now.
bool queueThreadReceives(pid_t pid, const std::string& label) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : fs::directory_iterator(tasks, error)) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name != ThreadName::shortened(label)) continue;
        long call = -1;
        std::ifstream(task.path() / "syscall") >> call;
        if (call == SYS_recvfrom) return true;
    }
    return false;
}

/// A stopped process, continued when this goes, whatever the test's outcome.
class Stopped {
public:
    explicit Stopped(pid_t pid) : pid_(pid) { ::kill(pid_, SIGSTOP); }
    ~Stopped() { ::kill(pid_, SIGCONT); }
    Stopped(const Stopped&) = delete;
    Stopped& operator=(const Stopped&) = delete;

private:
    pid_t pid_;
};

/// The daemon as a user installs it by hand: the built bundle's script run as root; removed
/// by its uninstall script when this goes.
class InstalledDaemon {
public:
    InstalledDaemon() { EXPECT_TRUE(Subprocess::run("/bin/sh", {script("install-helper.sh")}).succeeded()); }
    ~InstalledDaemon() { Subprocess::run("/bin/sh", {script("uninstall-helper.sh")}); }
    InstalledDaemon(const InstalledDaemon&) = delete;
    InstalledDaemon& operator=(const InstalledDaemon&) = delete;

private:
    static std::string script(const std::string& name) {
        return std::string(HALVEX_BUNDLE_DIR) + "/Contents/Resources/" + name;
    }
};

/// The simulated laptop, plugged in, and the application's folders of this test.
class QuitEndToEndTest : public ::testing::Test {
protected:
    QuitEndToEndTest() {
        laptop.machine().plug();
        laptop.machine().setCharge(64);
        for (const char* folder : {"home", "config", "data", "cache", "runtime", "bus-runtime"})
            fs::create_directories(work.file(folder));
        fs::permissions(work.file("runtime"), fs::perms::owner_all);
        fs::permissions(work.file("bus-runtime"), fs::perms::owner_all);
    }

    /// The application without a desktop: Qt's offscreen platform, no session bus.
    SpawnedProcess::Options offscreen() const {
        return {
            .newSession = true,
            .environment = {"HALVEX_ROOT=" + laptop.rootPath(), "HOME=" + work.file("home"),
                            "XDG_CONFIG_HOME=" + work.file("config"), "XDG_DATA_HOME=" + work.file("data"),
                            "XDG_CACHE_HOME=" + work.file("cache"), "XDG_RUNTIME_DIR=" + work.file("runtime"),
                            "DBUS_SESSION_BUS_ADDRESS=", "HX_SKIP_MOVE=1", "QT_QPA_PLATFORM=offscreen"}};
    }

    /// Starts the built program with the link `limit`; it runs once the laptop holds that limit.
    SpawnedProcess startWithLimit(int limit) {
        const std::string program = std::string(HALVEX_BUNDLE_DIR) + "/Contents/MacOS/Halvex";
        SpawnedProcess app(program, {program, "halvex://limit/" + std::to_string(limit)}, offscreen());
        EXPECT_TRUE(pollUntil(60, [&] { return laptop.machine().status().limitPercent == limit; }))
            << "the application never applied its limit " << limit;
        return app;
    }

    /// Seconds from SIGTERM until `app` has exited; it must exit 0.
    static double secondsToExitAfterSigterm(SpawnedProcess& app) {
        const auto sent = std::chrono::steady_clock::now();
        EXPECT_EQ(::kill(app.pid(), SIGTERM), 0);
        const auto status = app.reap(60);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
        std::cout << "[ measure ] exit " << seconds << " s after SIGTERM\n";
        EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
            << "SIGTERM did not end the application with status 0";
        return seconds;
    }

    SimulatedLaptop laptop{"firmware"};
    TempDirectory work;
};

TEST_F(QuitEndToEndTest, WithTheDaemonStoppedTheQuitWaitsForNoneOfItsCalls) {
    const InstalledDaemon installed;
    const auto daemon = [&] { return laptop.machine().launch().runningPid("com.halvex.helper"); };
    ASSERT_TRUE(pollUntil(60, [&] { return daemon().has_value(); }));
    SpawnedProcess control = startWithLimit(75);
    const double usual = secondsToExitAfterSigterm(control);

    SpawnedProcess app = startWithLimit(70);
    {
        const Stopped stopped(*daemon());
        // The model's next probe of the daemon waits for an answer.
        EXPECT_TRUE(pollUntil(60, [&] { return queueThreadReceives(app.pid(), QueueLabels::model); }))
            << "no probe of the stopped daemon was seen in flight";
        EXPECT_LT(secondsToExitAfterSigterm(app), usual + slack)
            << "with the daemon answering: " << usual << " s";
    }
    EXPECT_FALSE(laptop.machine().status().adapterCut);
}

TEST_F(QuitEndToEndTest, AfterAnInstallThatStartedNothingTheQuitWaitsNotForTheDaemon) {
    const std::string missing = PrivateSessionBus::missingDesktopPrograms();
    if (!missing.empty())
        GTEST_SKIP() << "this machine lacks " << missing << " (scripts/deps.sh installs it)";
    // The built bundle (its files linked, not copied) with an install script that starts nothing.
    const std::string bundle = work.file("apps/Halvex.app");
    fs::create_directories(work.file("apps"));
    fs::copy(HALVEX_BUNDLE_DIR, bundle, fs::copy_options::recursive | fs::copy_options::create_hard_links);
    const std::string script = bundle + "/Contents/Resources/install-helper.sh";
    fs::remove(script);
    std::ofstream(script) << "#!/bin/sh\nexit 0\n";
    fs::permissions(script, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);

    PrivateDisplay display;
    HALVEX_REQUIRE_DISPLAY(display);
    PrivateSessionBus bus(work.file("bus-runtime"), work.file("home"));
    AccessibilityClient accessibility(bus.address());
    const std::string program = bundle + "/Contents/MacOS/Halvex";
    const SpawnedProcess::Options options{
        .newSession = true,
        .environment = desktopApplicationEnvironment(laptop.rootPath(), display.name(), bus, work.path())};
    std::optional<AccessibilityClient::Node> application;
    const auto shown = [&](const SpawnedProcess& app) {
        return pollUntil(60,
                         [&] { return (application = accessibility.application(app.pid())).has_value(); });
    };
    SpawnedProcess control(program, {program}, options);
    ASSERT_TRUE(shown(control)) << "the application never appeared on the accessibility bus";
    const double usual = secondsToExitAfterSigterm(control);

    SpawnedProcess app(program, {program}, options);
    ASSERT_TRUE(shown(app)) << "the application never appeared on the accessibility bus";
    SpawnedProcess second(program, {program, "halvex://settings/helper"}, options);
    const auto handedOver = second.reap(60);
    ASSERT_TRUE(handedOver && WIFEXITED(*handedOver) && WEXITSTATUS(*handedOver) == 0);
    std::optional<AccessibilityClient::Node> install;
    ASSERT_TRUE(pollUntil(60, [&] {
        return (install = accessibility.findShowing(*application, "push button", "Install Helper…"))
            .has_value();
    })) << "no Install Helper… button showed";
    laptop.machine().adminPrompt().answerNext(AdminPrompt::Answer::accept);
    ASSERT_TRUE(accessibility.doFirstAction(*install));
    // The script ran; the application waits for a daemon that nothing started.
    ASSERT_TRUE(pollUntil(60, [&] {
        return accessibility.findShowing(*application, "label", "Helper installed. Connecting…").has_value();
    })) << "the install never reached its wait for the daemon";
    EXPECT_LT(secondsToExitAfterSigterm(app), usual + slack) << "without an install: " << usual << " s";
    EXPECT_EQ(laptop.machine().adminPrompt().prompts().size(), 1u);
}

#endif

}  // namespace
}  // namespace halvex::test
