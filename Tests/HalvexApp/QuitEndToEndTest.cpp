// Quitting the real application while the daemon does not answer: after an install whose
// script started nothing (the wait for the daemon is 10 s), with the daemon stopped (a probe
// in flight, a write's 4 s time-out) and in a session, whose hand-back, cut short, would leave
// the laptop without its limit. With nothing to hand back the application ends at once; in a
// session it waits a moment for the daemon and leaves the rest queued for it. Each quit is held
// against a quit of the same program measured beside it, which a busy machine slows as much.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "Halvex/Settings/AppSettings.h"
#include "HalvexCore/HelperProtocol/HelperClient.h"
#include "HalvexCore/Logger/HXLog.h"
#include "HalvexCore/SMC/SMCConnection.h"
#include "Machine/AdminPrompt.h"
#include "Machine/MachineStatus.h"
#include "Platform/Dispatch/QueueLabels.h"
#include "Platform/Dispatch/ThreadName.h"
#include "Platform/RootPrefix.h"
#include "Platform/Subprocess.h"
#include "Platform/UserDefaults.h"
#include "Support/AccessibilityClient.h"
#include "Support/ConnectFlood.h"
#include "Support/DisplayRequired.h"
#include "Support/FakeDaemon.h"
#include "Support/PollUntil.h"
#include "Support/PrivateDisplay.h"
#include "Support/PrivateSessionBus.h"
#include "Support/SimulatedLaptop.h"
#include "Support/SpawnedProcess.h"
#include "Support/StoppedProcess.h"
#include "Support/TempDirectory.h"
#include "Support/ThreadCalls.h"

namespace halvex::test {
namespace {

#ifdef HALVEX_BUNDLE_DIR

namespace fs = std::filesystem;

/// How much longer than the quit beside it a quit may take, beyond what the machine makes two
/// quits differ (`allowedBeside`): well under what one daemon time-out adds (a write waits
/// 4 s), over what the end waits for the daemon's replies.
constexpr double slack = 1.0;
/// The same after an install that started nothing, where the fault waited out the whole wait
/// for the daemon (10 s): on a desktop with an accessibility bus, two quits with their settings
/// open on a busy machine were seen to differ by just over a second.
constexpr double installWaitSlack = 3.0;
/// The same under another user's connect flood: the quit is to end within 2 s of one with the
/// socket to itself, beside the same flood aimed elsewhere.
constexpr double floodSlack = 2.0;

/// The longest a quit may take beside one that took `usual` seconds: `slack` more, and that
/// quit's time again. What slowed that quit (a machine busy with other work) may slow this one
/// as much again at a busier moment: beside eight busy loops on its two cores, a quit measured
/// 1.3 s and the next, with nothing else to wait for, 2.4 s.
double allowedBeside(double usual, double extra) {
    return 2 * usual + extra;
}

/// Whether a thread of process `pid` named after the queue `label` waits in a receive now.
bool queueThreadReceives(pid_t pid, const std::string& label) {
    return test::threadsIn(SYS_recvfrom, pid, ThreadName::shortened(label)) > 0;
}

/// How many times the daemon's log says it disabled sleep.
std::size_t loggedSleepDisables() {
    std::ifstream log(HXLog::filePath());
    std::size_t count = 0;
    for (std::string line; std::getline(log, line);)
        if (line.ends_with("] sleep disabled: true")) ++count;
    return count;
}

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

    static std::string program() { return std::string(HALVEX_BUNDLE_DIR) + "/Contents/MacOS/Halvex"; }

    /// Starts the built program with the link `limit`; it runs once the laptop holds that limit.
    SpawnedProcess startWithLimit(int limit) {
        return start(limit, {"halvex://limit/" + std::to_string(limit)});
    }

    /// Starts the built program with `links`; it runs once the laptop holds the limit `limit`.
    SpawnedProcess start(int limit, const std::vector<std::string>& links) {
        std::vector<std::string> arguments{program()};
        arguments.insert(arguments.end(), links.begin(), links.end());
        SpawnedProcess app(program(), arguments, offscreen());
        EXPECT_TRUE(pollUntil(60, [&] { return laptop.machine().status().limitPercent == limit; }))
            << "the application never applied its limit " << limit;
        return app;
    }

    /// Hands `link` to the running application, as a second launch does.
    void handOver(const std::string& link) {
        SpawnedProcess second(program(), {program(), link}, offscreen());
        const auto status = second.reap(60);
        EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "the second launch failed";
    }

    /// The daemon launchd runs now.
    std::optional<pid_t> daemon() { return laptop.machine().launch().runningPid("com.halvex.helper"); }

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
    ASSERT_TRUE(pollUntil(60, [&] { return daemon().has_value(); }));
    SpawnedProcess control = startWithLimit(75);
    const double usual = secondsToExitAfterSigterm(control);

    SpawnedProcess app = startWithLimit(70);
    {
        const StoppedProcess stopped(*daemon());
        // The model's next probe of the daemon waits for an answer.
        EXPECT_TRUE(pollUntil(60, [&] { return queueThreadReceives(app.pid(), QueueLabels::model); }))
            << "no probe of the stopped daemon was seen in flight";
        EXPECT_LT(secondsToExitAfterSigterm(app), allowedBeside(usual, slack))
            << "with the daemon answering: " << usual << " s";
    }
    EXPECT_FALSE(laptop.machine().status().adapterCut);
}

/// A full charge, discharge or calibration that a quit ends: the link that starts it, and
/// whether it cuts the adapter from its start.
struct Session {
    std::string name;
    std::string link;
    bool cuts;
};

/// The application in a session, with sleep disabled too, and what its quit hands back.
class SessionQuitTest : public QuitEndToEndTest {
protected:
    static constexpr int savedLimit = 70;
    /// How long the laptop shows a session before it counts as begun.
    static constexpr double sessionSteady = 1.0;

    SessionQuitTest() {
        AppSettings settings;
        settings.policy.upperLimit = savedLimit;
        settings.disableSleepCompletely = true;
        UserDefaults defaults(work.file("config") + "/halvex");
        EXPECT_TRUE(settings.save(defaults));
    }

    /// Starts the program and `session`; it runs once the laptop shows the session.
    SpawnedProcess startInSession(const Session& session) {
        // The band off first: the start puts the saved limit back (the band off, then on
        // again), and no brief "no limit" of that may pass for the session's. Started without
        // a link of its own, it puts the limit back once: a link asking for it again could be
        // carried out, on a busy machine, once the session has begun.
        SMCConnection::open()->write("bfF0", {0, 0, 0, 0});
        SpawnedProcess app = start(savedLimit, {});
        EXPECT_TRUE(pollUntil(60, [&] { return laptop.machine().status().sleepDisabled; }))
            << "the application never disabled sleep";
        handOver(session.link);
        // The session's "no limit" holds; anything else that leaves the limit does so for a
        // moment.
        EXPECT_TRUE(pollUntilSteady(60, sessionSteady, [&] {
            const MachineStatus status = laptop.machine().status();
            return status.limitPercent != savedLimit && (!session.cuts || status.adapterCut);
        })) << "the session never showed on the laptop";
        return app;
    }

    /// The laptop holds the saved limit again, with the adapter and sleep given back.
    ::testing::AssertionResult handedBack() {
        MachineStatus status;
        if (pollUntil(60, [&] {
                status = laptop.machine().status();
                return status.limitPercent == savedLimit && !status.adapterCut && !status.sleepDisabled;
            }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "limit " << (status.limitPercent ? std::to_string(*status.limitPercent) : "none")
               << ", adapter cut " << status.adapterCut << ", sleep disabled " << status.sleepDisabled;
    }
};

/// A quit in a session: all that the application holds is handed back (the saved limit, the
/// cut's release, sleep), by a daemon that answers at once, by one that was stopped once it
/// goes on, and, for one killed, by the daemon launchd starts in its place (the cut) and by the
/// application's next start (the limit).
class QuitInASessionTest : public SessionQuitTest, public ::testing::WithParamInterface<Session> {
protected:
    SpawnedProcess startInSession() { return SessionQuitTest::startInSession(GetParam()); }
};

TEST_P(QuitInASessionTest, EndsSoonAndTheDaemonHandsEverythingBackWhetherItAnswersIsStoppedOrKilled) {
    const InstalledDaemon installed;
    ASSERT_TRUE(pollUntil(60, [&] { return daemon().has_value(); }));

    SpawnedProcess control = startInSession();
    const double usual = secondsToExitAfterSigterm(control);
    EXPECT_TRUE(handedBack()) << "with the daemon answering";

    SpawnedProcess stoppedCase = startInSession();
    {
        const StoppedProcess stopped(*daemon());
        EXPECT_LT(secondsToExitAfterSigterm(stoppedCase), allowedBeside(usual, slack))
            << "with the daemon answering: " << usual << " s";
        // Nothing has been carried out yet: it waits on the daemon's socket.
        EXPECT_NE(laptop.machine().status().limitPercent, savedLimit);
    }
    EXPECT_TRUE(handedBack()) << "once the stopped daemon went on";

    SpawnedProcess killedCase = startInSession();
    const pid_t killed = *daemon();
    ASSERT_EQ(::kill(killed, SIGKILL), 0);
    EXPECT_LT(secondsToExitAfterSigterm(killedCase), allowedBeside(usual, slack))
        << "with the daemon answering: " << usual << " s";
    EXPECT_TRUE(pollUntil(60, [&] {
        const auto restarted = daemon();
        return restarted && *restarted != killed && !laptop.machine().status().adapterCut;
    })) << "the daemon launchd started again did not clear the cut";
    // The next start puts the saved limit back. It ends once it has taken sleep over too:
    // ended before, it would have no sleep of its own to hand back, and the daemon that
    // adopted it from the one killed hands it back only after five quiet minutes.
    const std::size_t disablesBefore = loggedSleepDisables();
    SpawnedProcess next = startWithLimit(savedLimit);
    EXPECT_TRUE(pollUntil(60, [&] { return loggedSleepDisables() > disablesBefore; }))
        << "the next start never disabled sleep";
    secondsToExitAfterSigterm(next);
    EXPECT_TRUE(handedBack()) << "after the application's next start";
}

INSTANTIATE_TEST_SUITE_P(Sessions, QuitInASessionTest,
                         ::testing::Values(Session{"Discharge", "halvex://discharge?target=50", true},
                                           Session{"Calibration", "halvex://calibrate", false},
                                           Session{"FullCharge", "halvex://topup", false}),
                         [](const ::testing::TestParamInfo<Session>& info) { return info.param.name; });

class FloodedSessionQuitTest : public SessionQuitTest, public ::testing::WithParamInterface<FloodSize> {
protected:
    const Session discharge{"Discharge", "halvex://discharge?target=50", true};

    /// Quits the application in a discharge while the flood of this test, by another user,
    /// aims at `socketPath`; the seconds it took. The laptop has everything back afterwards.
    double quitInADischargeUnderAFloodOf(const std::string& socketPath, const std::string& name) {
        SpawnedProcess app = startInSession(discharge);
        ConnectFlood flood(socketPath, 65534, GetParam());
        EXPECT_TRUE(flood.waitUntilFlooding(30)) << "the flood never reached " << name;
        // The daemon answers its own user throughout (how soon, the daemon's own flood tests
        // measure).
        for (int probe = 0; probe < 5; ++probe)
            EXPECT_TRUE(HelperClient().probe(5.0).isConnected())
                << "probe " << probe << " under a flood of " << name;
        const double seconds = secondsToExitAfterSigterm(app);
        EXPECT_TRUE(handedBack()) << "under a flood of " << name;
        EXPECT_TRUE(flood.stop()) << "a flood of " << name;
        return seconds;
    }
};

// Another user, whom the daemon does not admit, floods its socket at the priority of everyone
// else (churning connects, holding connections, sending half-lines, with busy loops beside).
// Each quit still hands everything back, within 2 s of a quit with the socket to itself. The
// flood's processes take the machine from the quit whatever they aim at: each quit is held
// against one made just before it beside the same flood aimed at a socket nobody serves, and
// against one with no flood.
TEST_P(FloodedSessionQuitTest, EachQuitStillHandsEverythingBack) {
    const InstalledDaemon installed;
    ASSERT_TRUE(pollUntil(60, [&] { return daemon().has_value(); }));
    SpawnedProcess control = startInSession(discharge);
    const double usual = secondsToExitAfterSigterm(control);
    EXPECT_TRUE(handedBack()) << "with no flood";

    const std::string besidePath = RootPrefix::resolve("/var/run/beside.sock");
    const FakeDaemon beside(besidePath, FakeDaemon::Mode::listeningOnly);
    fs::permissions(besidePath, fs::perms::all);
    for (int quit = 0; quit < 2; ++quit) {
        const double aside = quitInADischargeUnderAFloodOf(besidePath, "a socket beside");
        const double machine = std::max(usual, aside);
        EXPECT_LT(quitInADischargeUnderAFloodOf(RootPrefix::resolve(HelperClient::socketPath),
                                                "the daemon's socket"),
                  allowedBeside(machine, floodSlack))
            << "quit " << quit << "; with no flood: " << usual << " s, beside the flood: " << aside << " s";
    }
}

INSTANTIATE_TEST_SUITE_P(Floods, FloodedSessionQuitTest, ::testing::ValuesIn(testedFloods),
                         [](const auto& info) { return floodName(info.param); });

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
    // Started, with its settings open on the Helper pane by a second start's link: the
    // quit measured beside has as much to close as the one after the install.
    std::optional<AccessibilityClient::Node> application;
    std::optional<AccessibilityClient::Node> install;
    const auto openOnHelperPane = [&](const SpawnedProcess& app) {
        if (!pollUntil(60,
                       [&] { return (application = accessibility.application(app.pid())).has_value(); })) {
            ADD_FAILURE() << "the application never appeared on the accessibility bus";
            return false;
        }
        SpawnedProcess second(program, {program, "halvex://settings/helper"}, options);
        const auto handedOver = second.reap(60);
        if (!handedOver || !WIFEXITED(*handedOver) || WEXITSTATUS(*handedOver) != 0) {
            ADD_FAILURE() << "the second start did not hand its link over";
            return false;
        }
        if (!pollUntil(60, [&] {
                return (install = accessibility.findShowing(*application, "push button", "Install Helper…"))
                    .has_value();
            })) {
            ADD_FAILURE() << "no Install Helper… button showed";
            return false;
        }
        return true;
    };
    SpawnedProcess control(program, {program}, options);
    ASSERT_TRUE(openOnHelperPane(control));
    const double usual = secondsToExitAfterSigterm(control);

    SpawnedProcess app(program, {program}, options);
    ASSERT_TRUE(openOnHelperPane(app));
    laptop.machine().adminPrompt().answerNext(AdminPrompt::Answer::accept);
    ASSERT_TRUE(accessibility.doFirstAction(*install));
    // The script ran; the application waits for a daemon that nothing started.
    ASSERT_TRUE(pollUntil(60, [&] {
        return accessibility.findShowing(*application, "label", "Helper installed. Connecting…").has_value();
    })) << "the install never reached its wait for the daemon";
    EXPECT_LT(secondsToExitAfterSigterm(app), allowedBeside(usual, installWaitSlack))
        << "without an install: " << usual << " s";
    EXPECT_EQ(laptop.machine().adminPrompt().prompts().size(), 1u);
}

#endif

}  // namespace
}  // namespace halvex::test
