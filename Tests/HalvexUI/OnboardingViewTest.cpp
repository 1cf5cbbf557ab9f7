/*
 * Tests the first-run view on a real model: how a tour ends and gives way to the setup checklist,
 * how it starts again, and how it follows settings, hardware and battery readings. The base
 * fixture supplies the window, the model, the stored defaults and the counters for the finish and
 * close actions. A test opens the view on the tour or on the checklist, acts on the widget shown,
 * and calls sync() where a change has to travel between model and view before it is read.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QKeyEvent>

#include "FirstRunOnModel.h"
#include "HalvexUI/Onboarding/TourButton.h"
#include "HalvexUI/Views/PresetBar.h"

namespace halvex::test {
namespace {

using Page = OnboardingTour::Page;

class OnboardingViewTest : public FirstRunOnModel {
protected:
    // A key that was never written counts as a tour not yet seen.
    bool seenTour() { return defaults->boolValue(OnboardingView::hasSeenTourKey).value_or(false); }
    // Dereferences without a check, so it may be called only while the tour exists. Once the view
    // has gone over to the checklist, its tour pointer is null.
    OnboardingTour& tour() { return *onboarding().tour(); }
};

TEST_F(OnboardingViewTest, EveryEndOfAFirstTourRecordsItAndFadesToTheChecklist) {
    const std::vector<std::pair<const char*, std::function<void(OnboardingTour&)>>> routes{
        {"skip on the first page", [](OnboardingTour& t) { t.skipButton().click(); }},
        {"skip on the third page",
         [](OnboardingTour& t) {
             t.showPage(Page::actions);
             t.skipButton().click();
         }},
        {"the last page's button",
         [](OnboardingTour& t) {
             t.showPage(Page::pluggedIn);
             EXPECT_EQ(t.mainButton().text(), QStringLiteral("Set Up Halvex"));
             t.mainButton().click();
         }},
        {"Return on the last page",
         [](OnboardingTour& t) {
             t.showPage(Page::pluggedIn);
             QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
             QCoreApplication::sendEvent(&t, &enter);
         }},
    };
    for (const auto& [name, route] : routes) {
        // Each route must begin as a first tour. Without this, the record left by the route before
        // would satisfy the check for a seen tour.
        defaults->remove(OnboardingView::hasSeenTourKey);
        open(true);
        ASSERT_TRUE(onboarding().showingTour()) << name;
        route(tour());
        sync();
        EXPECT_TRUE(seenTour()) << name;
        EXPECT_FALSE(onboarding().showingTour()) << name;
        ASSERT_NE(onboarding().setup(), nullptr) << name;
        EXPECT_EQ(onboarding().tour(), nullptr) << name;
        EXPECT_TRUE(window->isVisible()) << name;
        // Neither action may run: the window goes on with the checklist.
        EXPECT_EQ(finished + closed, 0) << name;
    }
    // Having seen the tour is stored apart from having completed the setup, so none of the routes
    // may mark the setup as done.
    EXPECT_FALSE(model().settings.get().hasCompletedOnboarding);
}

TEST_F(OnboardingViewTest, ATourReopenedAfterSetupEndsWithTheCloseActionOnly) {
    // Set before the view opens. It changes the last button from "Set Up Halvex" to "Done" and the
    // ending from the checklist to the close action.
    changeSettings([](AppSettings& s) { s.hasCompletedOnboarding = true; });
    open(true);
    tour().showPage(Page::pluggedIn);
    EXPECT_EQ(tour().mainButton().text(), QStringLiteral("Done"));
    tour().mainButton().click();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(seenTour());
    // The view does not switch to the checklist here. It keeps the tour and leaves the closing to
    // its host.
    EXPECT_TRUE(onboarding().showingTour());

    open(true);
    tour().skipButton().click();
    // The counter runs on across both openings: one from the last button and one from Skip.
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(model().settings.get().hasCompletedOnboarding);
}

TEST_F(OnboardingViewTest, BackToTheTourStartsItOverAndForgetsTheSkip) {
    scriptHardware(ChargeBackendKind::nativeMCL, false);
    open(false);
    setup().skipButton().click();
    EXPECT_TRUE(setup().helperSkipped());
    setup().backToTourButton()->click();
    sync();
    ASSERT_TRUE(onboarding().showingTour());
    EXPECT_EQ(tour().currentPage(), Page::menuBar);
    // Leaves the first page on purpose, so that finding the first page again at the end shows a
    // restart and not a remembered place.
    tour().showPage(Page::actions);
    tour().skipButton().click();
    sync();
    ASSERT_NE(onboarding().setup(), nullptr);
    EXPECT_FALSE(setup().helperSkipped());
    setup().backToTourButton()->click();
    sync();
    EXPECT_EQ(tour().currentPage(), Page::menuBar);
}

TEST_F(OnboardingViewTest, TheLowestPresetFollowsTheBackendAndTheDaemon) {
    open(true);
    // The tour is already open, so each change has to reach it live. The native backend allows 80
    // and up without the daemon and 20 with it, while the firmware limit allows 20 even without.
    scriptHardware(ChargeBackendKind::nativeMCL, false);
    EXPECT_EQ(tour().input().minimumLimit, 80);
    scriptHardware(ChargeBackendKind::nativeMCL, true);
    EXPECT_EQ(tour().input().minimumLimit, 20);
    scriptHardware(ChargeBackendKind::firmwareLimit, false);
    EXPECT_EQ(tour().input().minimumLimit, 20);
}

TEST_F(OnboardingViewTest, APresetSetsTheLimitAndTurnsItOn) {
    // Starts with the limit off, so the one click on 70 has to do two things: store the value and
    // turn the limit on.
    model().setLimitEnabled(false);
    open(true);
    tour().showPage(Page::limit);
    EXPECT_FALSE(tour().presetBar()->state().selected);
    for (PresetButton* button : tour().presetBar()->buttons()) {
        if (button->value() == 70) button->click();
    }
    sync();
    EXPECT_EQ(model().settings.get().policy.upperLimit, 70);
    EXPECT_TRUE(model().settings.get().policy.limitEnabled);
    EXPECT_EQ(tour().presetBar()->state().selected, 70);
}

TEST_F(OnboardingViewTest, TheTourFollowsTheBattery) {
    open(true);
    // 65 percent and charging come from the fixture's starting state. The new reading changes
    // both, so neither check below can pass on old values.
    EXPECT_EQ(tour().input().percentage, 65);
    EXPECT_TRUE(tour().input().charging);
    publishReading(reading(66, true, false));
    sync();
    EXPECT_EQ(tour().input().percentage, 66);
    EXPECT_FALSE(tour().input().charging);
}

}  // namespace
}  // namespace halvex::test
