// Quitting the real application while the daemon does not answer: after an install whose
// script started nothing (the wait for the daemon is 10 s), with the daemon stopped (a probe
// in flight, a write's 4 s time-out), in a session, whose hand-back, cut short, would leave
// the laptop without its limit, and under another user's connect flood. Each quit ends with
// status 0 while the daemon stays stopped, and what it hands back reaches the laptop. How soon
// a quit ends is `bench-QuitUnderLoad`'s to measure, beside its goal of 2 s.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "HalvexCore/HelperProtocol/HelperClient.h"
#include "HalvexCore/Logger/HXLog.h"
#include "Machine/AdminPrompt.h"
#include "Machine/MachineStatus.h"
#include "Platform/Dispatch/QueueLabels.h"
#include "Platform/Dispatch/ThreadName.h"
#include "Platform/RootPrefix.h"
#include "Support/AccessibilityClient.h"
#include "Support/App/AppOnLaptop.h"
#include "Support/ConnectFlood.h"
#include "Support/DisplayRequired.h"
#include "Support/PollUntil.h"
#include "Support/PrivateDisplay.h"
#include "Support/PrivateSessionBus.h"
#include "Support/SpawnedProcess.h"
#include "Support/StoppedProcess.h"
#include "Support/ThreadCalls.h"

namespace halvex::test {
namespace {

#ifdef HALVEX_BUNDLE_DIR

namespace fs = std::filesystem;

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

/// The built application on the simulated laptop, with folders of its own.
class QuitEndToEndTest : public ::testing::Test {
protected:
    /// Starts the built program with the link `limit`; it runs once the laptop holds that limit.
    SpawnedProcess startWithLimit(int limit) {
        SpawnedProcess app = rig.launch({"halvex://limit/" + std::to_string(limit)});
        EXPECT_TRUE(rig.holdsLimit(limit));
        return app;
    }

    AppOnLaptop rig{HALVEX_BUNDLE_DIR};
    SimulatedLaptop& laptop = rig.laptop;
    TempDirectory& work = rig.work;
};

TEST_F(QuitEndToEndTest, WithTheDaemonStoppedTheQuitEndsBeforeItGoesOn) {
    ASSERT_TRUE(rig.installDaemon());
    SpawnedProcess app = startWithLimit(70);
    {
        const StoppedProcess stopped(*rig.daemon());
        // The model's next probe of the daemon waits for an answer.
        EXPECT_TRUE(pollUntil(faultSeconds, [&] {
            return queueThreadReceives(app.pid(), QueueLabels::model);
        })) << "no probe of the stopped daemon was seen in flight";
        EXPECT_TRUE(AppOnLaptop::quitsWithStatusZero(app)) << "with the daemon stopped";
    }
    EXPECT_FALSE(laptop.machine().status().adapterCut);
}

/// The application in a session, with sleep disabled too, and what its quit hands back.
class SessionQuitTest : public QuitEndToEndTest {
protected:
    SessionQuitTest() { EXPECT_TRUE(rig.saveSessionSettings()); }

    /// Starts the program and `session`; it runs once the laptop shows the session.
    SpawnedProcess startInSession(const Session& session) {
        std::optional<SpawnedProcess> app;
        EXPECT_TRUE(rig.startInSession(session, app));
        return std::move(*app);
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

TEST_P(QuitInASessionTest, EndsAndEverythingIsHandedBackWhetherTheDaemonAnswersIsStoppedOrKilled) {
    ASSERT_TRUE(rig.installDaemon());

    SpawnedProcess answering = startInSession();
    EXPECT_TRUE(AppOnLaptop::quitsWithStatusZero(answering)) << "with the daemon answering";
    EXPECT_TRUE(rig.handedBack()) << "with the daemon answering";

    SpawnedProcess stoppedCase = startInSession();
    {
        const StoppedProcess stopped(*rig.daemon());
        EXPECT_TRUE(AppOnLaptop::quitsWithStatusZero(stoppedCase)) << "with the daemon stopped";
        // Nothing has been carried out yet: it waits on the daemon's socket.
        EXPECT_NE(laptop.machine().status().limitPercent, AppOnLaptop::savedLimit);
    }
    EXPECT_TRUE(rig.handedBack()) << "once the stopped daemon went on";

    SpawnedProcess killedCase = startInSession();
    const pid_t killed = *rig.daemon();
    ASSERT_EQ(::kill(killed, SIGKILL), 0);
    EXPECT_TRUE(AppOnLaptop::quitsWithStatusZero(killedCase)) << "with the daemon killed";
    EXPECT_TRUE(pollUntil(faultSeconds, [&] {
        const auto restarted = rig.daemon();
        return restarted && *restarted != killed && !laptop.machine().status().adapterCut;
    })) << "the daemon launchd started again did not clear the cut";
    // The next start puts the saved limit back. It ends once it has taken sleep over too:
    // ended before, it would have no sleep of its own to hand back, and the daemon that
    // adopted it from the one killed hands it back only after five quiet minutes.
    const std::size_t disablesBefore = loggedSleepDisables();
    SpawnedProcess next = startWithLimit(AppOnLaptop::savedLimit);
    EXPECT_TRUE(pollUntil(faultSeconds, [&] { return loggedSleepDisables() > disablesBefore; }))
        << "the next start never disabled sleep";
    EXPECT_TRUE(AppOnLaptop::quitsWithStatusZero(next)) << "the next start";
    EXPECT_TRUE(rig.handedBack()) << "after the application's next start";
}

INSTANTIATE_TEST_SUITE_P(Sessions, QuitInASessionTest,
                         ::testing::Values(dischargeSession,
                                           Session{"Calibration", "halvex://calibrate", false},
                                           Session{"FullCharge", "halvex://topup", false}),
                         [](const ::testing::TestParamInfo<Session>& info) { return info.param.name; });

class FloodedSessionQuitTest : public SessionQuitTest, public ::testing::WithParamInterface<FloodSize> {};

// Another user, whom the daemon does not admit, floods its socket at the priority of everyone
// else (churning connects, holding connections, sending half-lines, with busy loops beside).
// The daemon answers its own user throughout, and each quit in a discharge ends with status 0
// and hands everything back.
TEST_P(FloodedSessionQuitTest, EachQuitStillHandsEverythingBack) {
    ASSERT_TRUE(rig.installDaemon());
    for (int quit = 0; quit < 2; ++quit) {
        SpawnedProcess app = startInSession(dischargeSession);
        ConnectFlood flood(RootPrefix::resolve(HelperClient::socketPath), 65534, GetParam());
        ASSERT_TRUE(flood.start()) << "quit " << quit;
        for (int probe = 0; probe < 5; ++probe)
            EXPECT_TRUE(HelperClient().probe(faultSeconds).isConnected())
                << "quit " << quit << ", probe " << probe;
        EXPECT_TRUE(AppOnLaptop::quitsWithStatusZero(app)) << "quit " << quit;
        EXPECT_TRUE(rig.handedBack()) << "quit " << quit;
        EXPECT_TRUE(flood.stop()) << "quit " << quit;
    }
}

INSTANTIATE_TEST_SUITE_P(Floods, FloodedSessionQuitTest, ::testing::ValuesIn(testedFloods),
                         [](const auto& info) { return floodName(info.param); });

TEST_F(QuitEndToEndTest, AfterAnInstallThatStartedNothingTheQuitEndsInTheWaitForTheDaemon) {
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
    // Started, with its settings open on the Helper pane by a second start's link.
    std::optional<AccessibilityClient::Node> application;
    std::optional<AccessibilityClient::Node> install;
    const auto openOnHelperPane = [&](const SpawnedProcess& app) {
        if (!pollUntil(faultSeconds,
                       [&] { return (application = accessibility.application(app.pid())).has_value(); })) {
            ADD_FAILURE() << "the application never appeared on the accessibility bus";
            return false;
        }
        SpawnedProcess second(program, {program, "halvex://settings/helper"}, options);
        const auto handedOver = second.reap(faultSeconds);
        if (!handedOver || !WIFEXITED(*handedOver) || WEXITSTATUS(*handedOver) != 0) {
            ADD_FAILURE() << "the second start did not hand its link over";
            return false;
        }
        if (!pollUntil(faultSeconds, [&] {
                return (install = accessibility.findShowing(*application, "push button", "Install Helper…"))
                    .has_value();
            })) {
            ADD_FAILURE() << "no Install Helper… button showed";
            return false;
        }
        return true;
    };
    SpawnedProcess app(program, {program}, options);
    ASSERT_TRUE(openOnHelperPane(app));
    laptop.machine().adminPrompt().answerNext(AdminPrompt::Answer::accept);
    ASSERT_TRUE(accessibility.doFirstAction(*install));
    // The script ran; the application waits for a daemon that nothing started.
    ASSERT_TRUE(pollUntil(faultSeconds, [&] {
        return accessibility.findShowing(*application, "label", "Helper installed. Connecting…").has_value();
    })) << "the install never reached its wait for the daemon";
    EXPECT_TRUE(AppOnLaptop::quitsWithStatusZero(app)) << "in the wait for a daemon that nothing started";
    EXPECT_EQ(laptop.machine().adminPrompt().prompts().size(), 1u);
}

#endif

}  // namespace
}  // namespace halvex::test
