// The first-run window as a keyboard user meets it on a desktop: Tab walks the tour's and
// the checklist's buttons in the order they are seen, each ringed and named by its label,
// Space and Return press the one with the focus, and the window's own keys work wherever
// the focus is (Left in the tour) or wherever no button has it (Return, moving on in the
// tour and "Done" on the checklist).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <functional>
#include <string>
#include <vector>

#include "ApplicationOnDesktop.h"
#include "HalvexUI/Onboarding/OnboardingTour.h"
#include "HalvexUI/Onboarding/OnboardingView.h"
#include "HalvexUI/Onboarding/SetupView.h"
#include "HalvexUI/Onboarding/TourButton.h"
#include "HalvexUI/StatusItem/StatusItemController.h"
#include "HalvexUI/Views/PresetBar.h"
#include "HalvexUI/Windows/SetupWindow.h"

namespace halvex::test {
namespace {

using Page = OnboardingTour::Page;

constexpr unsigned space = 0x20;

class SetupWindowOnDisplay : public ApplicationOnDesktop {
protected:
    void SetUp() override {
        ApplicationOnDesktop::SetUp();
        changeSettings([](AppSettings& settings) { settings.hasCompletedOnboarding = false; });
        // A laptop with a battery, whose native limit works without the helper.
        BatterySnapshot battery = reading(65, true, true);
        battery.designCapacitymAh = 5100;
        battery.cycleCount = 12;
        publishReading(battery);
        script(ChargeBackendKind::nativeMCL, false);
    }

    /// What the hardware reports from the next tick on, published by one tick.
    void script(ChargeBackendKind backend, bool helperAvailable) {
        hardware->engineSide.setBackend(backend);
        hardware->engineSide.setHelperAvailable(helperAvailable);
        tickOnce();
        settle();
    }

    /// Opens the window on the tour or the checklist, as the menu does, and waits until it has the keyboard.
    SetupWindow& open(bool tour) {
        controller->openSetup(tour);
        SetupWindow& window = *controller->setupWindow();
        EXPECT_TRUE(waitFor([&] { return window.isActiveWindow(); })) << "the window never took the keyboard";
        EXPECT_EQ(window.showingTour(), tour);
        rest(300);
        return window;
    }

    /// Presses Tab until `button` has the focus, then Space.
    void pressBySpace(QAbstractButton& button) {
        ASSERT_TRUE(walk.tabTo(button)) << "Tab never reached " << button.text().toStdString();
        press(space);
    }
};

TEST_F(SetupWindowOnDisplay, TabWalksEachTourPageAsItIsSeenAndReturnMovesOn) {
    SetupWindow& window = open(true);
    struct Case {
        Page page;
        std::vector<std::string> stops;
    };
    // The hidden "Back" of the first page and "Skip Tour" of the last are no stops, nor are
    // the presets below 80 %, which need the helper.
    const std::vector<Case> cases{
        {Page::menuBar, {"Skip Tour", "Continue"}},
        {Page::limit, {"80%", "85%", "90%", "100%", "Skip Tour", "Back", "Continue"}},
        {Page::actions, {"Skip Tour", "Back", "Continue"}},
        {Page::pluggedIn, {"Back", "Set Up Halvex"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.stops.back() + " on page " + std::to_string(static_cast<int>(test.page)));
        ASSERT_EQ(window.onboarding().tour()->currentPage(), test.page);
        walk.expectRound(test.stops);
        if (test.page == Page::pluggedIn) break;
        // Return presses the button that has the keys, as Space does.
        ASSERT_TRUE(walk.tabTo(window.onboarding().tour()->mainButton()));
        press(XInput::enter);
        EXPECT_TRUE(waitFor([&] { return window.onboarding().tour()->currentPage() != test.page; }, 5000));
    }
}

TEST_F(SetupWindowOnDisplay, TabWalksTheChecklistAsItIsSeenInEachOfItsStates) {
    struct Case {
        const char* name;
        std::function<void()> state;
        std::vector<std::string> stops;
    };
    const std::vector<Case> cases{
        {"the helper not installed, on the native limit",
         [] {},
         {"Install Helper…", "Skip: Use Limits of 80% and Up Only", "Back to Tour", "Copy Diagnostics",
          "Finish Later"}},
        {"an install that failed",
         [this] {
             script(ChargeBackendKind::firmwareLimit, false);
             model().errorMessage.set(std::string("The helper was installed but isn't answering."));
         },
         // The error box's own copy button; its terminal command is disabled without an install script.
         {"Install Helper…", "Copy Diagnostics", "Back to Tour", "Copy Diagnostics", "Finish Later"}},
        {"macOS asking to allow the helper",
         [this] {
             model().errorMessage.set(std::nullopt);
             hardware->setFilesInstalled(true);
             model().updateApprovalState(true);
         },
         {"Open System Settings", "Back to Tour", "Copy Diagnostics", "Finish Later"}},
        {"every check passed",
         [this] {
             model().updateApprovalState(false);
             hardware->engineSide.setHelperStatus(HelperStatus(
                 "2.1.0", 321, false, false, false, std::nullopt, "firmware", clock->now(), std::nullopt, 2));
             script(ChargeBackendKind::firmwareLimit, true);
         },
         {"Back to Tour", "Copy Diagnostics", "Done"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        test.state();
        settle();
        SetupWindow& window = open(false);
        walk.expectRound(test.stops);
        closeWindow(window);
    }
}

TEST_F(SetupWindowOnDisplay, SpacePressesTheFocusedButtonAndTheWindowsKeysStay) {
    SetupWindow& window = open(true);
    OnboardingView& onboarding = window.onboarding();
    const auto page = [&] { return onboarding.tour() ? onboarding.tour()->currentPage() : Page::pluggedIn; };

    pressBySpace(onboarding.tour()->mainButton());
    EXPECT_TRUE(waitFor([&] { return page() == Page::limit; }, 5000)) << "Space did not press Continue";
    // Left goes back though a button holds the focus, whose own arrows do nothing.
    press(XInput::arrowLeft);
    EXPECT_TRUE(waitFor([&] { return page() == Page::menuBar; }, 5000)) << "Left did not go back";

    pressBySpace(onboarding.tour()->skipButton());
    ASSERT_TRUE(waitFor([&] { return onboarding.setup() != nullptr; }, 5000))
        << "Space did not skip the tour";
    // The keyboard goes on from the checklist's first button.
    SetupView& setup = *onboarding.setup();
    EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() == &setup.actionButton(); }, 5000));

    // Where no button has the keys, Return is "Done"'s, and only while "Done" is shown.
    QApplication::focusWidget()->clearFocus();
    press(XInput::enter);
    rest(300);
    EXPECT_TRUE(window.isVisible());
    pressBySpace(setup.skipButton());
    ASSERT_TRUE(waitFor([&] { return setup.closeButton().text() == QStringLiteral("Done"); }, 5000))
        << "Space did not skip the helper";
    if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
    press(XInput::enter);
    EXPECT_TRUE(waitFor([&] { return model().settings.get().hasCompletedOnboarding; }, 5000))
        << "Return did not press Done";
}

// Return presses the button that has the keys, as Space does; the window's own Return
// (moving on) is for where no button has them.
TEST_F(SetupWindowOnDisplay, SpaceAndReturnEachPressTheFocusedButtonBackGoesBack) {
    SetupWindow& window = open(true);
    OnboardingTour& tour = *window.onboarding().tour();
    pressBySpace(tour.mainButton());
    pressBySpace(tour.mainButton());
    ASSERT_TRUE(waitFor([&] { return tour.currentPage() == Page::actions; }, 5000));
    for (const unsigned key : {space, XInput::enter}) {
        SCOPED_TRACE(key == space ? "Space" : "Return");
        ASSERT_TRUE(walk.tabTo(tour.backButton())) << "Tab never reached Back";
        press(key);
        EXPECT_TRUE(waitFor([&] { return tour.currentPage() != Page::actions; }, 5000));
        ASSERT_EQ(tour.currentPage(), Page::limit) << "Back did not go back";
        pressBySpace(tour.mainButton());
        ASSERT_TRUE(waitFor([&] { return tour.currentPage() == Page::actions; }, 5000));
    }
}

// A key held down is one press: the server's repeats of Return turn no more pages, whether
// the focused button or the window's own Return takes it.
TEST_F(SetupWindowOnDisplay, AHeldReturnTurnsOnePage) {
    SetupWindow& window = open(true);
    OnboardingView& onboarding = window.onboarding();
    const auto page = [&] { return onboarding.tour() ? onboarding.tour()->currentPage() : Page::pluggedIn; };
    pressBySpace(onboarding.tour()->mainButton());
    ASSERT_TRUE(waitFor([&] { return page() == Page::limit; }, 5000));
    struct Case {
        const char* name;
        /// The control that has the keys while Return is held.
        std::function<QWidget*()> focus;
        Page from;
    };
    const std::vector<Case> cases{
        // A choice, not a push button: Return is the window's.
        {"a preset",
         [&]() -> QWidget* {
             for (auto* preset : onboarding.tour()->presetBar()->findChildren<QAbstractButton*>())
                 if (preset->isEnabled() && preset->isVisible()) return preset;
             return nullptr;
         },
         Page::limit},
        {"Continue", [&]() -> QWidget* { return &onboarding.tour()->mainButton(); }, Page::actions},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_EQ(page(), test.from);
        QWidget* focus = test.focus();
        ASSERT_NE(focus, nullptr);
        ASSERT_TRUE(walk.tabTo(*focus)) << "Tab never reached it";
        ASSERT_TRUE(hold(XInput::enter, 4)) << "the server did not repeat the key";
        EXPECT_TRUE(waitFor([&] { return page() != test.from; }, 5000)) << "Return turned no page";
        rest(300);
        ASSERT_EQ(static_cast<int>(page()), static_cast<int>(test.from) + 1)
            << "the repeats turned pages too";
        ASSERT_TRUE(window.isVisible());
    }
}

}  // namespace
}  // namespace halvex::test
