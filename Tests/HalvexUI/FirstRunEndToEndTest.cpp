/*
 * Runs the application inside the test process against the simulated laptop, from button clicks in
 * its windows down to the daemon's plist under the laptop's root. The tests get their application
 * from launch() and then wait with processEventsUntil, since the model's answers arrive through
 * the event loop. laptopCommand() decides how the machine will answer, so it comes before the
 * click that depends on the answer. The delegate lives in the test and the laptop and user folders
 * in the fixture, so what one launch stored is still there for the next.
 */
#if defined(HALVEX_APP_PROGRAM) && defined(HALVEX_BUNDLE_DIR)

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "EventLoopWait.h"
#include "Halvex/Model/AppModel.h"
#include "HalvexUI/App/AppDelegate.h"
#include "HalvexUI/Onboarding/ErrorBox.h"
#include "HalvexUI/Onboarding/OnboardingView.h"
#include "HalvexUI/Onboarding/SetupStep.h"
#include "HalvexUI/Onboarding/SetupView.h"
#include "HalvexUI/Onboarding/TourButton.h"
#include "HalvexUI/Popover/HomeHero.h"
#include "HalvexUI/Popover/HomeTitleBar.h"
#include "HalvexUI/Popover/PopoverHome.h"
#include "HalvexUI/Popover/PopoverView.h"
#include "HalvexUI/Popover/PopoverWindow.h"
#include "HalvexUI/Settings/HelperPane.h"
#include "HalvexUI/Settings/SettingsView.h"
#include "HalvexUI/StatusItem/StatusItemController.h"
#include "HalvexUI/Windows/SettingsWindow.h"
#include "HalvexUI/Windows/SetupWindow.h"
#include "Machine/MachineCommandLine.h"
#include "Platform/Bundle/MainBundle.h"
#include "Platform/Qt/QtMainQueue.h"
#include "Platform/Subprocess.h"
#include "Support/SimulatedLaptop.h"
#include "UserFolders.h"

namespace halvex::test {
namespace {

namespace fs = std::filesystem;

/// A fresh user on the simulated laptop: no settings, no daemon installed, the console
/// user being the application's own. The application runs in this process, as its
/// program would, from the built bundle.
class FirstRunEndToEndTest : public ::testing::Test {
protected:
    FirstRunEndToEndTest() {
        MainBundle::overrideForProcess(HALVEX_BUNDLE_DIR);
        laptop.machine().plug();
        laptop.machine().setCharge(64);
        laptopCommand({"console-user", std::to_string(::getuid())});
        // SIGTERM stays blocked, as main() blocks it before the application starts.
        sigset_t term;
        // Threads inherit the signal mask of the thread that creates them, so the block has to be
        // in place before launch() starts any. The old mask is kept for the destructor, because
        // the test process goes on to other tests.
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &term, &previousMask);
    }

    // Runs the bundle's uninstall script after every test, also one that stopped early at a failed
    // ASSERT or installed nothing, so that no daemon is left for the next test. The destructor's
    // body runs before the members are destroyed, so the laptop still exists while the script
    // works.
    ~FirstRunEndToEndTest() override {
        Subprocess::run("/bin/sh",
                        {std::string(HALVEX_BUNDLE_DIR) + "/Contents/Resources/uninstall-helper.sh"});
        MainBundle::overrideForProcess({});
        pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    }

    /// Runs the laptop's command line as root would.
    void laptopCommand(const std::vector<std::string>& args) {
        std::ostringstream out;
        std::ostringstream err;
        // A failed ASSERT returns only from this helper: the failure is recorded, but the calling
        // test continues with its next line.
        ASSERT_EQ(MachineCommandLine(out, err).run(args), 0) << err.str();
    }

    // Starts the application without a tray and without the offer to move it. The callback writes
    // to a local variable that is read on the next line, so the launch has to report its result
    // before didFinishLaunching returns. EXPECT is used because ASSERT cannot return from a
    // function with a result.
    std::unique_ptr<AppDelegate> launch() {
        auto delegate =
            std::make_unique<AppDelegate>(std::make_shared<QtMainQueue>(),
                                          AppDelegate::Options{.trayAvailable = false, .offerMove = false});
        bool launched = false;
        delegate->didFinishLaunching([&launched](bool ok) { launched = ok; });
        EXPECT_TRUE(launched) << delegate->failure().value_or("");
        return delegate;
    }

    SimulatedLaptop laptop{"firmware"};
    UserFolders user;
    sigset_t previousMask;
};

// Follows one user through two launches. Each launch has its own block, so the first delegate is
// gone before the second is built, while the settings it stored remain.
TEST_F(FirstRunEndToEndTest, TourThenInstallApproveAndDoneAndTheNextLaunchOpensNothing) {
    {
        auto delegate = launch();
        AppModel& model = *delegate->model();
        StatusItemController& status = *delegate->statusController();
        // The window pointer is null until the controller opens the window, so it is tested before
        // isVisible(). ASSERT guards the dereference that follows.
        ASSERT_TRUE(
            processEventsUntil([&] { return status.setupWindow() && status.setupWindow()->isVisible(); }));
        SetupWindow& window = *status.setupWindow();
        OnboardingView& onboarding = window.onboarding();
        ASSERT_TRUE(onboarding.showingTour());

        // Through the tour to its last button, which opens the checklist.
        for (int page = 0; page < 3; ++page) onboarding.tour()->mainButton().click();
        // Three clicks have reached the last page, and the fourth click, below, opens the
        // checklist.
        ASSERT_EQ(onboarding.tour()->mainButton().text(), QStringLiteral("Set Up Halvex"));
        onboarding.tour()->mainButton().click();
        ASSERT_TRUE(processEventsUntil([&] { return onboarding.setup() != nullptr; }));
        // The tour counts as seen once the checklist is open, before anything is installed or
        // finished.
        EXPECT_EQ(model.services().defaults->boolValue("HXHasSeenTour"), true);
        SetupView& setup = *onboarding.setup();

        // Install, with the password dialog answered.
        ASSERT_TRUE(processEventsUntil([&] { return model.helperState() == HelperState::notInstalled(); }));
        ASSERT_EQ(setup.actionButton().text(), QStringLiteral("Install Helper…"));
        // Offered once the model's check of the bundle's folders has answered.
        ASSERT_TRUE(processEventsUntil([&] { return setup.actionButton().isEnabled(); }));
        // Accepts the next prompt only, so it is given right before the click that raises one.
        laptopCommand({"admin-prompt", "accept-next"});
        setup.actionButton().click();
        // Installing gets 60 s instead of the default 20 s. If the step never turns done, the
        // model's error and status texts are printed with the failure.
        ASSERT_TRUE(processEventsUntil(
            [&] { return setup.helperStep().badge().status() == SetupChecklist::StepStatus::done; }, 60000))
            << model.errorMessage.get().value_or("") << " " << model.statusMessage.get().value_or("");
        // The badge shows what the window believes; the plist shows that the installation reached
        // the laptop's disk.
        EXPECT_TRUE(fs::exists(laptop.rootPath() + "/Library/LaunchDaemons/com.halvex.helper.plist"));

        // macOS switches the helper off in the background: the approval step appears.
        laptopCommand({"approval", "requires"});
        ASSERT_TRUE(processEventsUntil([&] { return !setup.approvalStep().isHidden(); }, 60000));
        // With the approval step showing, the verify step is numbered 3.
        EXPECT_EQ(setup.verifyStep().badge().number(), 3);
        EXPECT_EQ(setup.closeButton().text(), QStringLiteral("Finish Later"));
        setup.approvalButton().click();
        // Pressing the button only makes the model wait for approval. The approval itself comes
        // from the laptop command below.
        EXPECT_TRUE(model.awaitingApproval());
        laptopCommand({"approval", "enabled"});
        // Both conditions are awaited together: the approval step has to go away again and the
        // whole checklist has to pass before the button can be expected to read "Done".
        ASSERT_TRUE(processEventsUntil(
            [&] { return setup.approvalStep().isHidden() && setup.checklist().allOk; }, 60000));
        EXPECT_EQ(setup.closeButton().text(), QStringLiteral("Done"));

        setup.closeButton().click();
        EXPECT_TRUE(model.settings.get().hasCompletedOnboarding);
        EXPECT_FALSE(window.isVisible());
        delegate->willTerminate();
    }
    {
        // The next launch opens no first-run window.
        auto delegate = launch();
        EXPECT_TRUE(delegate->model()->settings.get().hasCompletedOnboarding);
        // The condition never holds, so this simply runs the event loop for 1.5 s, time in which a
        // window could open. The false result is expected and ignored.
        processEventsUntil([] { return false; }, 1500);
        // Null means the window was never created, which is stronger than its being hidden.
        EXPECT_EQ(delegate->statusController()->setupWindow(), nullptr);
        delegate->willTerminate();
    }
}

// Separates two places for a failure: the engine's own attempts leave theirs in
// engineState.lastError, while a change made by the user puts a text in errorMessage, which the
// error box shows.
TEST_F(FirstRunEndToEndTest, WithoutTheHelperNothingIsRaisedUntilTheUsersOwnChangeFails) {
    auto delegate = launch();
    AppModel& model = *delegate->model();
    StatusItemController& status = *delegate->statusController();
    ASSERT_TRUE(
        processEventsUntil([&] { return status.setupWindow() && status.setupWindow()->isVisible(); }));
    OnboardingView& onboarding = status.setupWindow()->onboarding();
    // Three clicks through the pages and a fourth on the last button.
    for (int page = 0; page < 4; ++page) onboarding.tour()->mainButton().click();
    ASSERT_TRUE(processEventsUntil([&] { return onboarding.setup() != nullptr; }));
    SetupView& setup = *onboarding.setup();

    // The engine tries the limit on its own, fails for want of the helper and keeps trying.
    ASSERT_TRUE(processEventsUntil([&] { return model.engineState.get().lastError.has_value(); }, 60000));
    // Waits for three more ticks, for example from 5 to 8, so that repeated failures have had
    // their chance to raise a message before its absence is checked.
    const auto ticks = model.ticks();
    ASSERT_TRUE(processEventsUntil([&] { return model.ticks() >= ticks + 3; }, 60000));
    EXPECT_EQ(model.helperState(), HelperState::notInstalled());
    EXPECT_EQ(model.errorMessage.get(), std::nullopt);
    // isVisibleTo asks whether the box would show along with its parent, so the answer does not
    // depend on the window being on screen.
    EXPECT_FALSE(setup.errorBox().isVisibleTo(&setup));
    PopoverHome& home = status.popover()->view().home();
    // The test never opens the popover, so its home is refreshed by hand before its pieces are
    // read.
    home.refresh();
    const auto pieces = home.visiblePieces();
    EXPECT_EQ(std::count(pieces.begin(), pieces.end(), PopoverHome::Piece::errorBanner), 0);
    // Without a banner, the headline and the title bar's chip still tell the user that the limit
    // is not working.
    EXPECT_EQ(home.hero().content().headline, QStringLiteral("Limit not in force"));
    EXPECT_TRUE(home.titleBar().chipShown());

    // The user's own change needs the helper: that failure is shown, and once dismissed stays away.
    model.setUpperLimit(75);
    ASSERT_TRUE(processEventsUntil([&] { return model.errorMessage.get().has_value(); }, 60000));
    EXPECT_EQ(*model.errorMessage.get(), AppModel::needsHelperText);
    EXPECT_TRUE(processEventsUntil([&] { return setup.errorBox().isVisibleTo(&setup); }));
    // Clearing the message stands in for the user dismissing it. Three further ticks then show
    // that the engine does not bring it back.
    model.errorMessage.set(std::nullopt);
    const auto dismissedAt = model.ticks();
    ASSERT_TRUE(processEventsUntil([&] { return model.ticks() >= dismissedAt + 3; }, 60000));
    EXPECT_EQ(model.errorMessage.get(), std::nullopt);
    delegate->willTerminate();
}

TEST_F(FirstRunEndToEndTest, TheHelperPaneInstallsRemovesAndInstallsAgainEndingConnected) {
    auto delegate = launch();
    AppModel& model = *delegate->model();
    StatusItemController& status = *delegate->statusController();
    // Reaches the pane through the application's URL handling instead of clicks in the window.
    delegate->open({"halvex://settings/helper"});
    ASSERT_TRUE(processEventsUntil([&] {
        return status.settingsWindow() && status.settingsWindow()->isVisible() &&
               qobject_cast<HelperPane*>(status.settingsWindow()->view().paneView());
    }));
    // The wait above has proved that this cast succeeds. The reference is used through all three
    // steps, so the pane must not be rebuilt between them.
    auto& pane = *qobject_cast<HelperPane*>(status.settingsWindow()->view().paneView());
    // Returns the outcome instead of asserting it, so that a failure ends the test itself and can
    // carry the model's error text.
    const auto reach = [&](const HelperState& state) {
        return processEventsUntil([&] { return model.helperState() == state; }, 60000);
    };
    ASSERT_TRUE(reach(HelperState::notInstalled()));
    const std::string plist = laptop.rootPath() + "/Library/LaunchDaemons/com.halvex.helper.plist";

    // Each step answers its one administrator prompt, once the model's check of the bundle's
    // folders has answered.
    ASSERT_EQ(pane.actionButton().text(), QStringLiteral("Install Helper…"));
    ASSERT_TRUE(processEventsUntil([&] { return pane.actionButton().isEnabled(); }));
    laptopCommand({"admin-prompt", "accept-next"});
    pane.actionButton().click();
    ASSERT_TRUE(reach(HelperState::connected())) << model.errorMessage.get().value_or("");
    // The button is waited for separately, as it may become enabled later than the model reports
    // the connection.
    ASSERT_TRUE(processEventsUntil([&] { return pane.removeButton().isEnabled(); }));

    laptopCommand({"admin-prompt", "accept-next"});
    pane.removeButton().click();
    ASSERT_TRUE(reach(HelperState::notInstalled())) << model.errorMessage.get().value_or("");
    EXPECT_FALSE(fs::exists(plist));

    // Text and enabled state are awaited together, because a click on a button still disabled
    // after the removal would do nothing.
    ASSERT_TRUE(processEventsUntil([&] {
        return pane.actionButton().text() == QStringLiteral("Install Helper…") &&
               pane.actionButton().isEnabled();
    }));
    laptopCommand({"admin-prompt", "accept-next"});
    pane.actionButton().click();
    ASSERT_TRUE(reach(HelperState::connected())) << model.errorMessage.get().value_or("");
    EXPECT_TRUE(fs::exists(plist));
    EXPECT_TRUE(model.helperAvailable.get());
    // Install, remove and install again make three prompts, so no step asked twice.
    EXPECT_EQ(laptop.machine().adminPrompt().prompts().size(), 3u);
    delegate->willTerminate();
}

}  // namespace
}  // namespace halvex::test

#endif
