/*
 * Drives the real checklist window over a scripted model and reads back what its widgets show. A
 * test scripts the hardware or connects the daemon, opens the window with open(false) (true opens
 * the tour instead), clicks or presses keys, and calls sync() so that model changes reach the
 * widgets before they are read. The window, the model and the finished counter come from the
 * FirstRunOnModel fixture. Closing the window and finishing setup are kept apart throughout: only
 * "Done" may raise finished.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <thread>

#include "FirstRunOnModel.h"
#include "Halvex/HelperSetup/HelperInstaller.h"
#include "HalvexUI/Onboarding/ErrorBox.h"
#include "HalvexUI/Onboarding/SetupStep.h"
#include "HalvexUI/Onboarding/TourButton.h"
#include "Support/App/FolderCheckRecorder.h"
#include "Support/BundlePlaces.h"
#include "Support/InstallerScriptBundle.h"

namespace halvex::test {
namespace {

using Status = SetupChecklist::StepStatus;

class SetupViewTest : public FirstRunOnModel {
protected:
    /// Presses `key` in the window, as the window system delivers it: to what holds the focus.
    void press(int key) {
        // The window has to be active first, or focusWidget() could name a widget of another
        // window, or none. A failed assertion here leaves only press(); the calling test runs on.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window.get(), static_cast<Qt::Key>(key));
    }
};

TEST_F(SetupViewTest, SkippingTheHelperOnTheNativeLimitLetsSetupFinish) {
    scriptHardware(ChargeBackendKind::nativeMCL, false);
    open(false);
    EXPECT_EQ(setup().helperStep().badge().status(), Status::current);
    EXPECT_EQ(setup().actionButton().text(), QStringLiteral("Install Helper…"));
    EXPECT_FALSE(setup().skipButton().isHidden());
    EXPECT_FALSE(setup().verifyStep().contentShown());
    EXPECT_EQ(setup().closeButton().text(), QStringLiteral("Finish Later"));

    setup().skipButton().click();
    // The click changes the model; the badges and buttons below are read only after that change
    // has been delivered.
    sync();
    EXPECT_EQ(setup().helperStep().badge().status(), Status::skipped);
    EXPECT_TRUE(setup().skipButton().isHidden());
    EXPECT_EQ(setup().verifyStep().badge().status(), Status::done);
    EXPECT_TRUE(setup().verifyStep().contentShown());
    EXPECT_EQ(setup().closeButton().text(), QStringLiteral("Done"));
    // Escape does nothing while "Done" is shown; Return finishes where no button has the keys.
    press(Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    // A focused button could take Return for itself, so the focus is dropped to let the key reach
    // the window's own handling.
    if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
    press(Qt::Key_Return);
    EXPECT_EQ(finished, 1);
}

TEST_F(SetupViewTest, FinishLaterClosesItsOwnWindowOnly) {
    scriptHardware(ChargeBackendKind::firmwareLimit, false);
    open(false);
    QWidget other;
    other.show();
    other.activateWindow();
    // press() activates the setup window again, so Return goes there and not to the other window.
    // It must not close anything while the button reads "Finish Later".
    press(Qt::Key_Return);
    EXPECT_TRUE(window->isVisible());
    setup().closeButton().click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(other.isVisible());
    // Finishing later only closes the window: finished stays 0 and onboarding is not stored as
    // completed, which the last line checks again after Escape.
    EXPECT_EQ(finished, 0);
    // Shown again so that Escape is tried from the same unfinished state as the click.
    window->show();
    press(Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(model().settings.get().hasCompletedOnboarding);
}

TEST_F(SetupViewTest, TheWindowsKeysCloseItWhereverTheFocusIs) {
    scriptHardware(ChargeBackendKind::firmwareLimit, false);
    // Does what press() does, but carries modifiers as well, which Ctrl+W needs.
    const auto keyIn = [this](QKeyCombination key) {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window.get(), key.key(), key.keyboardModifiers());
    };
    const QKeyCombination ctrlW(Qt::ControlModifier, Qt::Key_W), escape(Qt::NoModifier, Qt::Key_Escape);
    for (const bool tour : {true, false}) {
        for (const QKeyCombination key : {ctrlW, escape}) {
            // Each of the four pairs of page and key gets a window opened anew, because the key
            // before it closed the last one.
            open(tour);
            keyIn(key);
            EXPECT_FALSE(window->isVisible())
                << (tour ? "tour " : "checklist ") << QKeySequence(key).toString().toStdString();
        }
    }
    EXPECT_EQ(finished, 0);
    EXPECT_FALSE(model().settings.get().hasCompletedOnboarding);
}

TEST_F(SetupViewTest, TheClosingButtonIsPrimaryOnlyAsDone) {
    scriptHardware(ChargeBackendKind::nativeMCL, false);
    open(false);
    // The cast is unchecked, so the closing button must really be a TourButton. The reference is
    // kept across the skip, which means the same button has to change both its text and its style.
    auto& close = static_cast<TourButton&>(setup().closeButton());
    EXPECT_EQ(close.style(), TourButton::Style::standard);
    setup().skipButton().click();
    sync();
    EXPECT_EQ(close.text(), QStringLiteral("Done"));
    EXPECT_EQ(close.style(), TourButton::Style::accent);
    // Escape never means "Done", whatever holds the focus.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Sent straight to the window, past any focused widget, unlike press().
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(finished, 0);
}

TEST_F(SetupViewTest, AConnectedHelperCompletesTheChecklist) {
    connectDaemon();
    open(false);
    EXPECT_EQ(setup().checklist().helperLine, "Helper connected (version 2.1.0).");
    EXPECT_EQ(setup().helperStep().badge().status(), Status::done);
    EXPECT_TRUE(setup().actionButton().isHidden());
    EXPECT_EQ(setup().verifyStep().badge().number(), 2);
    EXPECT_EQ(setup().verifyStep().badge().status(), Status::done);
    EXPECT_EQ(setup().closeButton().text(), QStringLiteral("Done"));
    // An error left over from before is not shown once connected.
    model().errorMessage.set(std::string("Old failure"));
    sync();
    EXPECT_TRUE(setup().errorBox().isHidden());
    setup().closeButton().click();
    EXPECT_EQ(finished, 1);
}

TEST_F(SetupViewTest, TheHelperStepGivesUpTheInstallButtonsPlaceOnceConnected) {
    scriptHardware(ChargeBackendKind::firmwareLimit, false);
    const InstallerScriptBundle bundle(true);
    open(false);
    sync();
    ASSERT_TRUE(setup().actionButton().isVisibleTo(window.get()));
    // Measured while the button is still offered. After connecting, the step must have shrunk by
    // at least the button's height: with a hint of 120 and a button of 30, at most 90 may remain.
    // Merely hiding the button while keeping its space would fail.
    const int offering = setup().helperStep().sizeHint().height();
    connectDaemon();
    sync();
    ASSERT_TRUE(setup().actionButton().isHidden());
    EXPECT_LE(setup().helperStep().sizeHint().height(),
              offering - setup().actionButton().sizeHint().height());
}

TEST_F(SetupViewTest, ApprovalAddsAStepWhoseButtonOpensTheSettings) {
    // Installed files together with the approval state set below bring the model to needsApproval,
    // which the ASSERT_EQ confirms before any widget is judged.
    hardware->setFilesInstalled(true);
    scriptHardware(ChargeBackendKind::firmwareLimit, false);
    model().updateApprovalState(true);
    open(false);
    ASSERT_EQ(model().helperState(), HelperState::needsApproval());
    EXPECT_FALSE(setup().approvalStep().isHidden());
    EXPECT_EQ(setup().helperStep().badge().number(), 1);
    EXPECT_EQ(setup().approvalStep().badge().number(), 2);
    EXPECT_EQ(setup().verifyStep().badge().number(), 3);
    EXPECT_TRUE(setup().actionButton().isHidden());
    // One click has to do three things: open the settings once, leave the model waiting for
    // approval, and put the hint in the footer.
    setup().approvalButton().click();
    sync();
    EXPECT_EQ(approval->settingsOpened, 1);
    EXPECT_TRUE(model().awaitingApproval());
    EXPECT_TRUE(model().approvalPromptShown());
    EXPECT_EQ(setup().footerStatus().text(),
              QStringLiteral("Turn on Halvex under Allow in the Background. Halvex reconnects by itself."));
}

TEST_F(SetupViewTest, AnErrorBoxOffersDiagnosticsAndTheCommandOnlyWhenThereIsOne) {
    scriptHardware(ChargeBackendKind::firmwareLimit, false);
    open(false);
    EXPECT_TRUE(setup().errorBox().isHidden());
    model().errorMessage.set(std::string("The helper was installed but isn't answering."));
    sync();
    ASSERT_FALSE(setup().errorBox().isHidden());
    EXPECT_EQ(setup().errorBox().message(), QStringLiteral("The helper was installed but isn't answering."));
    // This test program has no bundle with an install script.
    EXPECT_FALSE(setup().errorBox().copyCommandButton().isEnabled());
    setup().errorBox().copyDiagnosticsButton().click();
    sync();
    // Exactly one clear shows that the click wrote to the pasteboard once.
    EXPECT_EQ(pasteboard->clears, 1);
    EXPECT_TRUE(pasteboard->text.has_value());
    EXPECT_EQ(model().statusMessage.get(), "Diagnostics copied. Paste them into your support email.");
}

TEST_F(SetupViewTest, NoInstallIsOfferedFromAFolderAnotherUserCanChange) {
    // Created before any window opens, so that it sees every folder check the openings below
    // cause.
    const FolderCheckRecorder checks;
    scriptHardware(ChargeBackendKind::firmwareLimit, false);
    for (const BundlePlace& place : bundlePlaces()) {
        SCOPED_TRACE(place.name);
        const InstallerScriptBundle bundle(true);
        ASSERT_TRUE(place.hold(bundle.folder.path()));
        open(false);  // the window opening asks for the folders to be checked
        // The command button sits in the error box, so a message is needed for it to be judged at
        // all. It is cleared at the end of each round so that the next window starts without one.
        model().errorMessage.set(std::string("The helper was installed but isn't answering."));
        sync();
        // Exactly one of the install button and the refusal line may show for each place.
        EXPECT_EQ(setup().actionButton().isVisibleTo(window.get()), place.offered);
        EXPECT_EQ(setup().refusalLine().isVisibleTo(window.get()), !place.offered);
        if (!place.offered) {
            EXPECT_EQ(setup().refusalLine().text().toStdString(), HelperInstaller::moveFirstText);
        }
        EXPECT_EQ(setup().errorBox().copyCommandButton().isEnabled(), place.offered);
        model().errorMessage.set(std::nullopt);
    }
    EXPECT_EQ(checks.on(std::this_thread::get_id()), 0) << "the folders were walked on the main thread";
    // Comes last so that the places in the loop are checked even without root. A failure recorded
    // before this still fails the test.
    if (::geteuid() != 0) GTEST_SKIP() << placesNeedRoot;
}

}  // namespace
}  // namespace halvex::test
