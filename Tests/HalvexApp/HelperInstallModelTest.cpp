#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <ostream>
#include <thread>

#include "HelperScriptBundle.h"
#include "Support/App/AppModelFixture.h"
#include "Support/App/FolderCheckRecorder.h"
#include "Support/BundlePlaces.h"
#include "Support/PollUntil.h"

namespace halvex {

void PrintTo(const InstallOffer& offer, std::ostream* out) {
    *out << "{refusal " << offer.refusal.value_or("none") << ", command "
         << offer.manualCommand.value_or("none") << "}";
}

namespace test {
namespace {

HelperStatus daemonStatus(std::optional<std::int64_t> protocol) {
    return HelperStatus("1.3.8", 42, false, false, false, std::nullopt, "smc", Date{1}, std::nullopt,
                        protocol);
}

/// A model whose daemon is not installed yet, with scripted administrator scripts.
class HelperInstallModelTest : public AppModelFixture {
protected:
    HelperInstallModelTest() {
        hardware->engineSide.setHelperAvailable(false);
        hardware->engineSide.setHelperStatus(std::nullopt);
        model();
        tickOnce();
    }

    void completeOnboarding() {
        changeSettings([](AppSettings& s) { s.hasCompletedOnboarding = true; });
    }
    /// The daemon that the next probe finds.
    void daemonAnswers(std::optional<std::int64_t> protocol) {
        hardware->engineSide.setHelperAvailable(true);
        hardware->engineSide.setHelperStatus(daemonStatus(protocol));
        hardware->setFilesInstalled(true);
        hardware->setProbe(HelperProbe::connected(daemonStatus(protocol)));
    }
    void daemonSilent() {
        hardware->engineSide.setHelperAvailable(false);
        hardware->engineSide.setHelperStatus(std::nullopt);
        hardware->setFilesInstalled(true);
        hardware->setProbe(HelperProbe::timeout());
    }

    HelperScriptBundle scripts;
};

TEST_F(HelperInstallModelTest, InstallRunsTheScriptThenConnects) {
    EXPECT_EQ(model().helperState(), HelperState::notInstalled());
    daemonAnswers(2);
    model().performHelperAction();
    EXPECT_TRUE(model().installingHelper.get());
    EXPECT_EQ(model().helperState(), HelperState::installing());
    EXPECT_EQ(model().statusMessage.get(), "Waiting for your administrator password…");
    model().installHelper();  // a second request while the first runs does nothing
    settle();
    const auto runs = scripts.promptRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].arguments[2], scripts.script("install-helper"));
    EXPECT_EQ(runs[0].arguments[3], "Halvex needs to install its helper so it can control charging.");
    EXPECT_FALSE(model().installingHelper.get());
    EXPECT_EQ(model().helperState(), HelperState::connected());
    EXPECT_EQ(model().statusMessage.get(), "Helper connected.");
    EXPECT_EQ(model().errorMessage.get(), std::nullopt);
    EXPECT_EQ(model().lastInstallFailure.get(), std::nullopt);
}

TEST_F(HelperInstallModelTest, ScriptFailures) {
    struct Case {
        const char* name;
        std::function<void(HelperScriptBundle&)> arrange;
        std::optional<std::string> status;
        std::optional<std::string> error;
        std::optional<std::string> failure;
    };
    const std::string output = "0:3: execution error: cp: read-only file system (1)";
    const std::string missing =
        "The app is missing install-helper.sh. Download Halvex again and drag it to Applications.";
    const Case cases[] = {
        {"cancelled", [](HelperScriptBundle& s) { s.answer(1, "execution error: User canceled. (-128)"); },
         "Helper installation cancelled.", std::nullopt, std::nullopt},
        {"script failed", [&](HelperScriptBundle& s) { s.answer(1, output); }, std::nullopt,
         "cp: read-only file system", output},
        {"blank error output", [](HelperScriptBundle& s) { s.answer(1, "\n\n"); }, std::nullopt,
         "The helper installer failed.", "\n\n"},
        {"missing script", [](HelperScriptBundle& s) { s.removeScript("install-helper"); }, std::nullopt,
         missing, missing},
        {"runner cannot start", [](HelperScriptBundle& s) { s.launchFails = true; }, std::nullopt,
         "Could not start the installer: No such file or directory", ""},
    };
    for (const auto& c : cases) {
        HelperScriptBundle own;
        c.arrange(own);
        model().installHelper();
        settle();
        EXPECT_FALSE(model().installingHelper.get()) << c.name;
        EXPECT_EQ(model().statusMessage.get(), c.status) << c.name;
        EXPECT_EQ(model().errorMessage.get(), c.error) << c.name;
        EXPECT_EQ(model().lastInstallFailure.get(), c.failure) << c.name;
        EXPECT_EQ(model().helperState(), HelperState::notInstalled()) << c.name;
        model().errorMessage.set(std::nullopt);
        model().lastInstallFailure.set(std::nullopt);
    }
    EXPECT_TRUE(alerts->shown.empty());
}

TEST_F(HelperInstallModelTest, FailureWhileApprovalIsOffShowsTheApprovalAlert) {
    scripts.answer(1, "execution error: launchctl: bootstrap failed (5)");
    model().installHelper();
    approval->setStatus(LoginItemStatus::requiresApproval);  // switched off while the script ran
    settle();
    EXPECT_EQ(model().errorMessage.get(), std::nullopt);
    EXPECT_TRUE(model().helperNeedsApproval.get());
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].message, "Allow Halvex in the background");
}

TEST_F(HelperInstallModelTest, InstallWithTheJobSwitchedOffAsksForApprovalInstead) {
    approval->setStatus(LoginItemStatus::requiresApproval);
    alerts->answers = {1};  // "Not Now"
    model().installHelper();
    settle();
    EXPECT_TRUE(scripts.promptRuns().empty());
    EXPECT_TRUE(model().helperNeedsApproval.get());
    EXPECT_FALSE(model().installingHelper.get());
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].buttons, (std::vector<std::string>{"Open System Settings", "Not Now"}));
    EXPECT_FALSE(model().awaitingApproval());
}

TEST_F(HelperInstallModelTest, DaemonThatNeverAnswersProperly) {
    struct Case {
        const char* name;
        std::function<void()> daemon;
        HelperState::Kind state;
    };
    const Case cases[] = {
        {"silent", [this] { daemonSilent(); }, HelperState::Kind::notResponding},
        {"protocol 1", [this] { daemonAnswers(1); }, HelperState::Kind::outdated},
        {"no protocol", [this] { daemonAnswers(std::nullopt); }, HelperState::Kind::outdated},
    };
    for (const auto& c : cases) {
        c.daemon();
        const Date started = clock->now();
        model().installHelper();
        settle();
        EXPECT_GE(clock->now() - started, 10.0 - 1e-9) << c.name;  // the whole wait was spent
        EXPECT_EQ(model().helperState().kind(), c.state) << c.name;
        const auto error = model().errorMessage.get();
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(*error, "The helper was installed but isn't answering (" +
                              model().helperProbe.get().summary() +
                              "). Use Copy Diagnostics in Settings > Helper and send it to support.");
        ASSERT_TRUE(model().lastInstallFailure.get()) << c.name;
        EXPECT_TRUE(model().lastInstallFailure.get()->starts_with("App path: " + scripts.bundle + "\n"))
            << c.name;
    }
}

// The quit waited out the wait for the daemon after an install (10 s of probes of a daemon
// that nothing started). It ends the wait at the probe in flight; no outcome follows.
TEST_F(HelperInstallModelTest, AQuitEndsTheWaitForTheDaemonAfterAnInstall) {
    daemonSilent();
    hardware->refreshGate.close();
    model().installHelper();
    installQueue->sync([] {});
    mainQueue->drain();
    if (!pollUntil(30, [this] { return hardware->refreshGate.waiting() > 0; })) {
        hardware->refreshGate.open();
        FAIL() << "the wait for the daemon after the install never probed it";
    }
    const int probes = hardware->refreshes();
    const Date waiting = clock->now();

    auto quit = std::async(std::launch::async, [this] { model().shutdown(); });
    const bool returned = quit.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    hardware->refreshGate.open();
    ASSERT_TRUE(returned) << "the quit waited for the wait";
    quit.get();
    settle();
    // The probe in flight was the wait's last, and no time was spent on another.
    EXPECT_EQ(hardware->refreshes(), probes + 1);
    EXPECT_EQ(clock->now(), waiting);
    EXPECT_EQ(model().errorMessage.get(), std::nullopt);
}

TEST_F(HelperInstallModelTest, ApprovalAlertComesOncePerRunAndOnlyAfterOnboarding) {
    model().updateApprovalState(true);
    EXPECT_TRUE(alerts->shown.empty());
    completeOnboarding();
    model().updateApprovalState(true);
    model().updateApprovalState(true);
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(
        alerts->shown[0].informativeText,
        "Halvex's helper is turned off in System Settings, so macOS won't start it.\n\nIn the window that "
        "opens, find \"com.halvex.helper\" under \"Allow in the Background\" and turn it on. Halvex will "
        "reconnect by itself.");
    EXPECT_TRUE(model().awaitingApproval());
    EXPECT_EQ(model().statusMessage.get(), "Waiting for Halvex to be allowed in the background…");
    EXPECT_EQ(approval->settingsOpened, 1);
}

TEST_F(HelperInstallModelTest, GrantedApprovalReconnectsWithoutAPrompt) {
    completeOnboarding();
    model().updateApprovalState(true);
    ASSERT_TRUE(model().awaitingApproval());
    daemonAnswers(2);
    model().updateApprovalState(false);
    EXPECT_EQ(model().statusMessage.get(), "Halvex is allowed in the background. Connecting to the helper…");
    settle();
    EXPECT_FALSE(model().awaitingApproval());
    EXPECT_EQ(model().statusMessage.get(), "Helper connected.");
    EXPECT_TRUE(scripts.promptRuns().empty());
}

TEST_F(HelperInstallModelTest, GrantedApprovalWithASilentDaemonInstallsAgain) {
    completeOnboarding();
    model().updateApprovalState(true);
    daemonSilent();
    const Date granted = clock->now();
    model().updateApprovalState(false);
    settle();
    EXPECT_GE(clock->now() - granted, 12.0 - 1e-9);
    EXPECT_EQ(scripts.promptRuns().size(), 1u);
}

TEST_F(HelperInstallModelTest, ApprovalGrantedOutsideTheAppOnlyClearsTheFlag) {
    model().updateApprovalState(true);  // before onboarding: no alert, nothing awaited
    model().updateApprovalState(false);
    settle();
    EXPECT_FALSE(model().helperNeedsApproval.get());
    EXPECT_EQ(model().statusMessage.get(), std::nullopt);
    EXPECT_TRUE(scripts.promptRuns().empty());
}

TEST_F(HelperInstallModelTest, NeedsApprovalActionSendsTheUserToLoginItems) {
    model().helperNeedsApproval.set(true);
    model().performHelperAction();
    EXPECT_TRUE(model().awaitingApproval());
    EXPECT_TRUE(model().approvalPromptShown());
    EXPECT_EQ(model().statusMessage.get(),
              "Turn on Halvex under Allow in the Background. Halvex reconnects by itself.");
    EXPECT_EQ(approval->settingsOpened, 1);
    EXPECT_TRUE(alerts->shown.empty());
}

TEST_F(HelperInstallModelTest, UpgradeOfferComesOncePerRun) {
    completeOnboarding();
    alerts->answers = {1};  // "Later"
    daemonSilent();
    hardware->setProbe(HelperProbe::permissionDenied());
    advance(16);
    tickOnce();  // the tick runs the offer after its second step
    ASSERT_EQ(model().helperState(), HelperState::notResponding(HelperProbe::permissionDenied()));
    model().evaluateHelperUpgrade();
    model().evaluateHelperUpgrade();
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].message, "Finish updating Halvex");
    EXPECT_EQ(
        alerts->shown[0].informativeText,
        "Halvex can't reach its helper from the previous version after a restart. Enter your administrator "
        "password once to install the fixed helper. Your charging settings stay as they are.");
    EXPECT_EQ(alerts->shown[0].buttons, (std::vector<std::string>{"Update Helper", "Later"}));
    settle();
    EXPECT_TRUE(scripts.promptRuns().empty());
}

TEST_F(HelperInstallModelTest, UpgradeOfferForAnOldProtocolInstalls) {
    completeOnboarding();
    daemonAnswers(1);
    tickOnce();  // the tick runs the offer after its second step
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(
        alerts->shown[0].informativeText,
        "This version comes with an improved helper. Enter your administrator password once to install it. "
        "Your charging settings stay as they are.");
    EXPECT_EQ(scripts.promptRuns().size(), 1u);
}

// Another user who may change a folder above the bundle could swap it under the installer:
// no password dialog, no upgrade offer, and the reason where the install was asked for.
TEST_F(HelperInstallModelTest, NoInstallIsOfferedFromAFolderAnotherUserCanChange) {
    completeOnboarding();
    daemonAnswers(1);  // outdated: the tick would offer the upgrade
    for (const BundlePlace& place : bundlePlaces()) {
        if (place.offered) continue;
        SCOPED_TRACE(place.name);
        ASSERT_TRUE(place.hold(scripts.holder));
        model().refreshInstallOffer();  // as a view that shows the offer does when it opens
        settle();
        ASSERT_TRUE(model().installOffer.get());
        EXPECT_EQ(model().installOffer.get()->refusal, HelperInstaller::moveFirstText);
        tickOnce();
        EXPECT_TRUE(alerts->shown.empty()) << "no upgrade offer";
        model().performHelperAction();
        settle();
        EXPECT_TRUE(scripts.runs().empty());
        EXPECT_FALSE(model().installingHelper.get());
        EXPECT_EQ(model().statusMessage.get(), std::nullopt);
        EXPECT_EQ(model().errorMessage.get(), HelperInstaller::moveFirstText);
        model().errorMessage.set(std::nullopt);
    }
    // In the user's own folder the install is offered as before.
    ASSERT_TRUE(bundlePlaces().front().hold(scripts.holder));
    alerts->answers = {1};  // "Later"
    model().refreshInstallOffer();
    settle();
    ASSERT_TRUE(model().installOffer.get());
    EXPECT_TRUE(model().installOffer.get()->offered());
    EXPECT_EQ(alerts->shown.size(), 1u) << "the upgrade is offered once the check allows it";
    tickOnce();
    EXPECT_EQ(alerts->shown.size(), 1u);
    daemonAnswers(2);
    model().installHelper();
    settle();
    EXPECT_EQ(scripts.promptRuns().size(), 1u);
    EXPECT_EQ(model().helperState(), HelperState::connected());
    if (::geteuid() != 0) GTEST_SKIP() << placesNeedRoot;
}

// The folder check can wait seconds on an account service: it runs off the main thread,
// the tick goes on meanwhile, and its answer reaches the views through the main queue.
TEST_F(HelperInstallModelTest, TheInstallOfferIsFoundOffTheMainThreadAndPublished) {
    const auto mainThread = std::this_thread::get_id();
    const InstallOffer offered{std::nullopt, "sudo /bin/sh '" + scripts.script("install-helper") + "'"};
    ASSERT_EQ(model().installOffer.get(), offered) << "found for the daemon's first state";
    FolderCheckRecorder checks;
    checks.hold();
    ASSERT_EQ(::chmod(scripts.holder.c_str(), 0777), 0);
    model().refreshInstallOffer();
    EXPECT_FALSE(checks.heldTooLong()) << "the main thread waited for the check";
    ASSERT_TRUE(pollUntil(10, [&] { return checks.waiting() == 1; })) << "no check started";
    const auto ticks = model().ticks();
    for (int i = 0; i < 2; ++i) {
        model().tick();
        workQueue->sync([] {});
        mainQueue->drain();
    }
    EXPECT_EQ(model().ticks(), ticks + 2) << "a tick waited for the folder check";
    EXPECT_EQ(model().installOffer.get(), offered) << "published before it was found";
    checks.release();
    settle();
    EXPECT_EQ(model().installOffer.get(), (InstallOffer{HelperInstaller::moveFirstText, std::nullopt}));
    EXPECT_EQ(checks.count(), 1);
    EXPECT_EQ(checks.on(mainThread), 0) << "the main thread walked the folders";
}

// What the views show follows the folders whenever the daemon's state changes, and only then:
// the tick publishes the daemon's facts every 2 s, which is no reason for another walk.
TEST_F(HelperInstallModelTest, TheInstallOfferIsCheckedAgainWhenTheDaemonsStateChanges) {
    const InstallOffer offered{std::nullopt, "sudo /bin/sh '" + scripts.script("install-helper") + "'"};
    const InstallOffer refused{HelperInstaller::moveFirstText, std::nullopt};
    FolderCheckRecorder checks;
    const struct {
        const char* name;
        mode_t holder;
        std::function<void()> daemon;
        bool walked;
        InstallOffer shown;
    } steps[] = {
        {"ticks that change nothing", 0777, [] {}, false, offered},
        {"an old daemon answers", 0777, [this] { daemonAnswers(1); }, true, refused},
        {"ticks that change nothing", 0755, [] {}, false, refused},
        {"the daemon is updated", 0755, [this] { daemonAnswers(2); }, true, offered},
        {"the daemon falls silent", 0777, [this] { daemonSilent(); }, true, refused},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const int before = checks.count();
        ASSERT_EQ(::chmod(scripts.holder.c_str(), step.holder), 0);
        step.daemon();
        for (int i = 0; i < 3; ++i) tickOnce();
        EXPECT_EQ(checks.count() > before, step.walked);
        EXPECT_EQ(model().installOffer.get(), step.shown);
    }
    // An install checks afresh before its password dialog, and the views follow what it found.
    ASSERT_EQ(::chmod(scripts.holder.c_str(), 0755), 0);
    daemonAnswers(2);
    model().installHelper();
    EXPECT_EQ(model().installOffer.get(), offered);
    settle();
    EXPECT_EQ(scripts.promptRuns().size(), 1u);
}

TEST_F(HelperInstallModelTest, UninstallOutcomes) {
    daemonAnswers(2);
    tickOnce();
    changeSettings([](AppSettings& s) { s.disableSleepCompletely = true; });
    scripts.answer(1, "execution error: User canceled. (-128)");
    model().uninstallHelper();
    settle();
    EXPECT_FALSE(model().settings.get().disableSleepCompletely);
    EXPECT_EQ(model().statusMessage.get(), "Helper removal cancelled.");
    ASSERT_EQ(scripts.promptRuns().size(), 1u);
    EXPECT_EQ(scripts.promptRuns()[0].arguments[3], "Halvex needs to remove its helper.");
    EXPECT_EQ(hardware->switches().back(), "sleep(false)");

    scripts.answer(1, "execution error: rm: busy (1)");
    model().uninstallHelper();
    settle();
    EXPECT_EQ(model().errorMessage.get(), "rm: busy");

    scripts.answer(0, "");
    hardware->engineSide.setHelperAvailable(false);
    hardware->engineSide.setHelperStatus(std::nullopt);
    hardware->setFilesInstalled(false);
    hardware->setProbe(HelperProbe::missingSocket());
    model().uninstallHelper();
    settle();
    EXPECT_EQ(model().statusMessage.get(), "Helper removed. macOS is now managing charging normally.");
    EXPECT_FALSE(model().helperAvailable.get());
    EXPECT_EQ(model().helperStatus.get(), std::nullopt);
    EXPECT_EQ(model().helperState(), HelperState::notInstalled());
}

TEST_F(HelperInstallModelTest, AfterRemovalNothingOfTheSleepSwitchIsLeft) {
    daemonAnswers(2);
    changeSettings([](AppSettings& s) { s.disableSleepCompletely = true; });
    tickOnce();
    tickOnce();
    ASSERT_TRUE(model().sleepSettingApplied());

    scripts.answer(0, "");
    model().uninstallHelper();
    settle();
    ASSERT_EQ(model().statusMessage.get(), "Helper removed. macOS is now managing charging normally.");
    EXPECT_FALSE(model().sleepSettingApplied());
    const auto sent = hardware->switches();
    EXPECT_EQ(sent, (std::vector<std::string>{"sleep(true)", "sleep(false)"}));

    // The daemon is gone from the next probe on.
    hardware->engineSide.setHelperAvailable(false);
    hardware->engineSide.setHelperStatus(std::nullopt);
    hardware->setFilesInstalled(false);
    hardware->setProbe(HelperProbe::missingSocket());

    for (int i = 0; i < 5; ++i) tickOnce();
    EXPECT_EQ(hardware->switches(), sent);
    EXPECT_EQ(model().errorMessage.get(), std::nullopt);
}

TEST_F(HelperInstallModelTest, TheTickGoesOnWhileAnAlertWaitsForItsAnswer) {
    completeOnboarding();
    alerts->holdAnswers = true;
    daemonAnswers(1);
    setReading(reading(60, true));
    model().start();
    settle();
    ASSERT_EQ(alerts->openAlerts(), 1u);
    ASSERT_EQ(alerts->shown[0].message, "Finish updating Halvex");

    // Twenty seconds with the alert open: every tick runs, the daemon hears from the
    // application and the engine and the history get the readings.
    const auto ticks = model().ticks();
    const auto recorded = history->recorded.size();
    const int heartbeats = hardware->heartbeats();
    advance(20);
    EXPECT_EQ(model().ticks(), ticks + 10);
    EXPECT_GT(hardware->heartbeats(), heartbeats);
    EXPECT_EQ(history->recorded.size(), recorded + 10);
    EXPECT_EQ(alerts->shown.size(), 1u);

    // The answer, when it comes, does what the button says.
    alerts->answer(AlertAnswer{0, false});
    settle();
    EXPECT_EQ(scripts.promptRuns().size(), 1u);
}

}  // namespace
}  // namespace test
}  // namespace halvex
