// The first-run window as a keyboard user meets it on a desktop: Tab walks the tour's and
// the checklist's buttons in the order they are seen, each ringed and named by its label,
// Space presses the one with the focus, and the window's own keys (Left and Return in the
// tour, Return for "Done" on the checklist) work wherever the focus is.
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
        // Return is the main button's wherever the focus stands.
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

    // Return is "Done"'s only while "Done" is shown.
    press(XInput::enter);
    rest(300);
    EXPECT_TRUE(window.isVisible());
    pressBySpace(setup.skipButton());
    ASSERT_TRUE(waitFor([&] { return setup.closeButton().text() == QStringLiteral("Done"); }, 5000))
        << "Space did not skip the helper";
    press(XInput::enter);
    EXPECT_TRUE(waitFor([&] { return model().settings.get().hasCompletedOnboarding; }, 5000))
        << "Return did not press Done";
}

}  // namespace
}  // namespace halvex::test
