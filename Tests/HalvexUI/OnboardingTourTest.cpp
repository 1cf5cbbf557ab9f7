/*
 * Tests the onboarding tour as a widget by itself: paging by button, key and dot, what an
 * assistive tool reads, the limit presets, and when the illustrations move. The fixture builds the
 * tour from a prepared input and two callbacks, which append each chosen limit to a list and count
 * the endings, so tests read effects there and need no model. A test that wants other values
 * changes the input before make(), or passes it again with setInput() to a tour that is already
 * shown.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <memory>

#include "EventLoopWait.h"
#include "HalvexUI/Onboarding/OnboardingTour.h"
#include "HalvexUI/Onboarding/PageDots.h"
#include "HalvexUI/Onboarding/SailingArt.h"
#include "HalvexUI/Onboarding/TopUpArt.h"
#include "HalvexUI/Onboarding/TourButton.h"
#include "HalvexUI/Onboarding/TourPage.h"
#include "HalvexUI/Onboarding/TourRow.h"
#include "HalvexUI/Views/AccessibleElement.h"
#include "HalvexUI/Views/PresetBar.h"
#include "Platform/Clock.h"
#include "PointerEvents.h"

namespace halvex::test {
namespace {

using Page = OnboardingTour::Page;

/// A tour in a window of the first-run window's size, on a manual clock, that records its actions.
class OnboardingTourTest : public ::testing::Test {
protected:
    // Each call allocates a tour without a parent and overwrites the pointer, so a test that calls
    // it twice must delete the first tour itself. Posted events are handled before it returns, so
    // tests meet a tour that has been resized and shown.
    OnboardingTour& make(bool animated = true, bool reduceMotion = false) {
        tour = new OnboardingTour(input, {[this](int v) { limits.push_back(v); }, [this] { ++done; }},
                                  animated, reduceMotion, artClock(clock));
        tour->resize(640, 600);
        tour->show();
        processPostedEvents();
        return *tour;
    }

    // Sends the event straight to the tour, whatever holds the focus, so these tests need no
    // active window. Whether a key reaches the tour from a focused child is a matter for
    // QTest::keyClick, as in the preset test.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(tour, &event);
    }

    void TearDown() override { delete tour; }

    // Several expectations repeat these numbers: 64 and 80 are in the name of the limit
    // illustration, 80 and 75 in that of the drift chart. The minimum of 20 lies below every
    // preset.
    OnboardingTour::Input input{.percentage = 64,
                                .charging = true,
                                .limit = 80,
                                .lowerLimit = 75,
                                .heatThreshold = 42.6,
                                .limitEnabled = true,
                                .presets = {60, 70, 80, 90, 100},
                                .minimumLimit = 20};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    OnboardingTour* tour = nullptr;
    std::vector<int> limits;
    int done = 0;
};

// The result is an optional: 0 to 3 must hold a page, since the loop dereferences it unchecked,
// and the neighbours on both sides, -1 and 4, must be empty.
TEST_F(OnboardingTourTest, PagesHaveOnlyTheirFourRawValues) {
    for (int raw = 0; raw < 4; ++raw) EXPECT_EQ(static_cast<int>(*OnboardingTour::page(raw)), raw);
    EXPECT_FALSE(OnboardingTour::page(-1));
    EXPECT_FALSE(OnboardingTour::page(4));
}

TEST_F(OnboardingTourTest, ContinueWalksThePagesAndTheLastButtonEndsTheTourOnce) {
    make();
    const std::vector<QString> titles{"Open it from the menu bar", "Set your charge limit",
                                      "Full charge, discharge or calibrate", "If your Mac stays plugged in"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(static_cast<int>(tour->currentPage()), i);
        EXPECT_EQ(tour->pageView().title(), titles[i]);
        EXPECT_EQ(tour->dots().accessibleName(), QStringLiteral("Step %1 of 4").arg(i + 1));
        // Back is concealed only on the first page and Skip only on the last, where there is
        // nothing to go back to or skip.
        EXPECT_EQ(tour->backButton().concealed(), i == 0);
        EXPECT_EQ(tour->skipButton().concealed(), i == 3);
        // Hidden, so not reported as showing; the layout keeps their place.
        EXPECT_EQ(tour->backButton().isVisible(), i != 0);
        EXPECT_EQ(tour->skipButton().isVisible(), i != 3);
        EXPECT_EQ(tour->mainButton().text(),
                  i == 3 ? QStringLiteral("Set Up Halvex") : QStringLiteral("Continue"));
        // Three clicks for four pages: the last round only checks, so the tour is still on its
        // fourth page, with no ending counted, when the loop is done.
        if (i < 3) tour->mainButton().click();
    }
    EXPECT_TRUE(tour->forward());
    EXPECT_EQ(done, 0);
    // Hidden buttons cannot be clicked.
    tour->skipButton().click();
    EXPECT_EQ(done, 0);
    tour->mainButton().click();
    EXPECT_EQ(done, 1);
    // Ending the tour only runs the callback. The page stays, and what happens to the window is up
    // to the host.
    EXPECT_EQ(tour->currentPage(), Page::pluggedIn);
}

TEST_F(OnboardingTourTest, TheDotsEachRowAndEachIllustrationAreReadAsOneElement) {
    // Without motion the top-up illustration stands at its final level, which is why its expected
    // name below says 100 percent and not the limit of 80.
    make(false);
    struct Element {
        const char* what;
        QWidget* widget;
        QAccessible::Role role;
        QString name;
    };
    // Looks the illustration up by its role, so one search serves all four pages whatever class
    // draws them. It must run again for each page, and a null result is caught by the assertion in
    // the element loop.
    const auto art = [this]() -> QWidget* {
        for (QWidget* widget : tour->pageView().findChildren<QWidget*>()) {
            const auto* element = dynamic_cast<const AccessibleElement*>(widget);
            if (element && element->accessibleRole() == QAccessible::Graphic) return widget;
        }
        return nullptr;
    };
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        std::vector<Element> elements{{"the dots", &tour->dots(), QAccessible::StaticText,
                                       QStringLiteral("Step %1 of 4").arg(page + 1)}};
        for (TourRow* row : tour->pageView().findChildren<TourRow*>())
            elements.push_back({"a row", row, QAccessible::StaticText,
                                row->content().title + QStringLiteral(", ") + row->content().text});
        const std::vector<QString> arts{
            QStringLiteral("Halvex's battery icon in the menu bar, with its dashboard open"),
            QStringLiteral("Battery 64 percent, 64% now · charging stops at 80%"),
            QStringLiteral("Battery 100 percent, Charging to 100%"),
            QStringLiteral("Drift: the charge drifts from 80 to 75 percent, then charges back up")};
        elements.push_back({"the illustration", art(), QAccessible::Graphic, arts[page]});
        for (const Element& element : elements) {
            SCOPED_TRACE(element.what);
            ASSERT_NE(element.widget, nullptr);
            QAccessibleInterface* read = QAccessible::queryAccessibleInterface(element.widget);
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read->role(), element.role);
            EXPECT_EQ(read->text(QAccessible::Name), element.name);
            // A child here would make an assistive tool read the title, the text or a drawn part a
            // second time, apart from the combined name.
            EXPECT_EQ(read->childCount(), 0) << "its parts are reported";
        }
        tour->mainButton().click();
        processPostedEvents();
    }
}

TEST_F(OnboardingTourTest, KeysGoBackAndPressTheMainButton) {
    make();
    // On the first page Left has nowhere to go and must leave the page as it is.
    press(Qt::Key_Left);
    EXPECT_EQ(tour->currentPage(), Page::menuBar);
    // Return and Enter are different Qt keys. One page for each leads from the first page to the
    // third, so the check fails if either is ignored.
    press(Qt::Key_Return);
    press(Qt::Key_Enter);
    EXPECT_EQ(tour->currentPage(), Page::actions);
    // With Shift held, the arrow is not the tour's key, so the page must not change.
    press(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(tour->currentPage(), Page::actions);
    press(Qt::Key_Left);
    EXPECT_EQ(tour->currentPage(), Page::limit);
    EXPECT_FALSE(tour->forward());
    // Two presses lead from the second page to the fourth. The third press, on the last page, ends
    // the tour.
    press(Qt::Key_Return);
    press(Qt::Key_Return);
    EXPECT_EQ(tour->currentPage(), Page::pluggedIn);
    press(Qt::Key_Return);
    EXPECT_EQ(done, 1);
}

TEST_F(OnboardingTourTest, TheLeftArrowGoesBackAfterAPresetWasClicked) {
    make();
    tour->activateWindow();
    // QApplication::focusWidget() is null while no window of the application is active, and the
    // test would then not show where a real key goes.
    ASSERT_TRUE(QTest::qWaitForWindowActive(tour));
    tour->showPage(Page::limit);
    PresetButton* preset = tour->presetBar()->buttons().front();
    QTest::mouseClick(preset, Qt::LeftButton);
    ASSERT_EQ(limits, std::vector<int>{60});
    // The key goes where the window system sends it: to whatever holds the focus now.
    QWidget* focus = QApplication::focusWidget();
    // If the click left no widget with the focus, the key goes to the window itself.
    QTest::keyClick(focus ? focus : tour, Qt::Key_Left);
    EXPECT_EQ(tour->currentPage(), Page::menuBar);
}

TEST_F(OnboardingTourTest, DotsJumpStraightToTheirPageInTheRightDirection) {
    make();
    const auto clickDot = [&](int index) { click(tour->dots(), tour->dots().dotRect(index).center()); };
    // The dot of the page already shown: nothing may change.
    clickDot(0);
    EXPECT_EQ(tour->currentPage(), Page::menuBar);
    // Jumps from page 0 to page 2 and then back to page 1, so the direction has to come from
    // comparing the two pages, not from the dot clicked.
    clickDot(2);
    EXPECT_EQ(tour->currentPage(), Page::actions);
    EXPECT_TRUE(tour->forward());
    clickDot(1);
    EXPECT_EQ(tour->currentPage(), Page::limit);
    EXPECT_FALSE(tour->forward());
    // Within 5 points of a dot still counts as the dot.
    const QRectF last = tour->dots().dotRect(3);
    click(tour->dots(), QPointF(last.right() + 4, last.center().y()));
    EXPECT_EQ(tour->currentPage(), Page::pluggedIn);
}

TEST_F(OnboardingTourTest, SkipEndsTheTourFromAnyOfTheFirstThreePages) {
    make();
    // The callback here only counts, so the tour outlives its first ending and can be skipped
    // again from the third page, which makes two.
    tour->skipButton().click();
    tour->showPage(Page::actions);
    tour->skipButton().click();
    EXPECT_EQ(done, 2);
}

TEST_F(OnboardingTourTest, APresetSetsTheLimitOnceAndTheNoteNamesTheHelperWhenNeeded) {
    // Raises the lowest allowed limit to 80, so the presets 60 and 70 fall below it while 80
    // itself stays allowed.
    input.minimumLimit = 80;
    make();
    tour->showPage(Page::limit);
    PresetBar* bar = tour->presetBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->width(), 400);
    EXPECT_EQ(bar->state(), (PresetBar::State{{60, 70, 80, 90, 100}, 80, 80, true}));
    for (PresetButton* button : bar->buttons()) {
        if (button->value() == 70) {
            EXPECT_FALSE(button->isEnabled());
        }
        // Clicked while 80 is selected. The list compared below must hold exactly one entry, so a
        // callback that ran twice would fail.
        if (button->value() == 90) button->click();
    }
    EXPECT_EQ(limits, std::vector<int>{90});
    EXPECT_EQ(
        OnboardingTour::limitNote(80),
        QStringLiteral("To change it later: click the menu bar battery, open Charge limit, then drag the "
                       "slider or pick a preset. Pick 100% to charge normally. Limits under 80% need the "
                       "helper, which the next step installs."));
    EXPECT_EQ(
        OnboardingTour::limitNote(20),
        QStringLiteral("To change it later: click the menu bar battery, open Charge limit, then drag the "
                       "slider or pick a preset. Pick 100% to charge normally."));

    // The limit off: no selection; the values follow the host.
    input.limitEnabled = false;
    input.minimumLimit = 20;
    // Updates the tour on show, without a new make(), so the bar on the current page has to take
    // over the new values.
    tour->setInput(input);
    EXPECT_FALSE(tour->presetBar()->state().selected);
    EXPECT_EQ(tour->presetBar()->state().minimum, 20);
}

TEST_F(OnboardingTourTest, TheHeatRowRoundsTheThresholdToWholeDegrees) {
    // A whole number stays as it is, and 42.6 goes up to 43, so the fraction is rounded and not
    // cut off.
    EXPECT_EQ(OnboardingTour::heatTitle(40.0), QStringLiteral("Pause above 40°C"));
    EXPECT_EQ(OnboardingTour::heatTitle(42.6), QStringLiteral("Pause above 43°C"));
}

TEST_F(OnboardingTourTest, IllustrationsStandStillWithoutMotion) {
    // Motion needs both settings: it is off when animation is off, and also when animation is on
    // but reduced motion is asked for.
    for (const auto& [animated, reduce] : {std::pair{false, false}, std::pair{true, true}}) {
        // Both bounds at 100 would leave the drift chart no distance to draw, which is what the
        // check of 100 and 99 below is about.
        input.limit = 100;
        input.lowerLimit = 100;
        make(animated, reduce);
        EXPECT_FALSE(tour->motion());
        tour->showPage(Page::actions);
        auto* topUp = qobject_cast<TopUpArt*>(tour->pageView().art());
        ASSERT_NE(topUp, nullptr);
        EXPECT_FALSE(topUp->looping());
        EXPECT_EQ(topUp->level(), 100);
        EXPECT_TRUE(topUp->charging());
        tour->showPage(Page::pluggedIn);
        auto* sailing = qobject_cast<SailingArt*>(tour->pageView().art());
        ASSERT_NE(sailing, nullptr);
        EXPECT_FALSE(sailing->chart().animating());
        // Lower not below upper: one under it.
        EXPECT_EQ(sailing->chart().input().upper, 100);
        EXPECT_EQ(sailing->chart().input().lower, 99);
        // The next round's make() overwrites the pointer, so this tour has to go first. Clearing
        // the pointer keeps TearDown from deleting it again.
        delete tour;
        tour = nullptr;
    }
}

TEST_F(OnboardingTourTest, WithMotionTheLoopsRunAndALimitOfAHundredHoldsAtEighty) {
    // A top-up from 100 to 100 would show no movement, so the running loop starts from 80 instead.
    input.limit = 100;
    make();
    EXPECT_TRUE(tour->motion());
    tour->showPage(Page::actions);
    auto* topUp = qobject_cast<TopUpArt*>(tour->pageView().art());
    ASSERT_NE(topUp, nullptr);
    EXPECT_TRUE(topUp->looping());
    EXPECT_EQ(topUp->level(), 80);
    tour->showPage(Page::pluggedIn);
    auto* sailing = qobject_cast<SailingArt*>(tour->pageView().art());
    ASSERT_NE(sailing, nullptr);
    EXPECT_TRUE(sailing->chart().animating());
    // Leaving the page stops its loop: the page is gone.
    QPointer<SailingChart> chart(&sailing->chart());
    tour->showPage(Page::limit);
    // The chart may be asked only because the page is deleted later, not at once. This proves that
    // the loop stops on leaving and does not wait for the deletion.
    EXPECT_FALSE(chart->animating());
    // Deferred deletions are otherwise left to the event loop, so they are carried out by name
    // here. Only then can the QPointer turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(chart.isNull());
}

}  // namespace
}  // namespace halvex::test
