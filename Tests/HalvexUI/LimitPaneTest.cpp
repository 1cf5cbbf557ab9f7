/*
 * Checks the charge limit pane together with the model it is bound to. Tests act on the widgets
 * with synthetic mouse events or change the model directly, then compare the stored policy with
 * what the pane shows. A widget's action reaches the settings at once, while the pane catches up
 * only with sync(), so the policy can be read before that call and the widgets after it. The
 * fixture also records settings changes, which lets a test count how many commits one gesture
 * makes.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <utility>
#include <vector>

#include "HalvexUI/Popover/CompactToggle.h"
#include "HalvexUI/Popover/LimitPaneBinding.h"
#include "HalvexUI/Views/DragBubble.h"
#include "HalvexUI/Views/LimitSlider.h"
#include "HalvexUI/Views/PresetBar.h"
#include "HalvexUI/Views/SailingRangeBar.h"
#include "HalvexUI/Views/ToggleSwitch.h"
#include "HalvexUI/Views/TrackMath.h"
#include "PaneOnModel.h"
#include "PointerEvents.h"

namespace halvex::test {
namespace {

class LimitPaneTest : public PaneOnModel {
protected:
    LimitPaneTest() {
        // An entry is added for each notification, whichever setting it was about. Tests therefore
        // clear the list just before the gesture they want to count.
        watch_ = model().settings.subscribe([this](const AppSettings& s) {
            changes.emplace_back(s.policy.upperLimit, s.policy.limitEnabled);
        });
    }

    // Built on first use, so a test can set up hardware and policy before the pane exists. A bare
    // pane() call in a test is there to build it at that moment.
    LimitPane& pane() {
        if (!pane_) pane_ = host(boundLimitPane(model()));
        return *pane_;
    }
    const ChargePolicy& policy() { return model().settings.get().policy; }

    /// Drags the slider from its value to `percent` and lets go.
    void dragSlider(int percent) {
        LimitSlider& slider = pane().slider();
        // Converts percentages to x positions with half a thumb kept free at each end, the same
        // geometry a pointer on the slider needs.
        const TrackMath track{static_cast<double>(slider.width()), LimitSlider::thumb / 2};
        const double y = slider.height() / 2.0;
        // Pressing at the current value means that the press changes nothing and the movement
        // alone carries the slider to the new place.
        sendMouse(slider, QEvent::MouseButtonPress, QPointF(track.x(slider.state().value), y));
        sendMouse(slider, QEvent::MouseMove, QPointF(track.x(percent), y));
        sendMouse(slider, QEvent::MouseButtonRelease, QPointF(track.x(percent), y));
    }

    /// Drags the drift bar's lower handle to the first place that gives `lower` (or as near as it goes).
    void dragRangeTo(int lower) {
        SailingRangeBar& bar = pane().rangeBar();
        const double width = bar.width();
        // Walks right in half-point steps until the bar would answer with at least `lower`, and
        // stops at the bar's width if it never does. If the left edge already gives more, as with
        // 70 asked of a bar that starts at 80, x stays 0.
        double x = 0;
        while (x < width && SailingRangeBar::lowerAt(x, width, bar.state()) < lower) x += 0.5;
        const double y = SailingRangeBar::barHeight / 2;
        // A press and a release at one spot are enough for the bar to take the value, so no move
        // is sent.
        sendMouse(bar, QEvent::MouseButtonPress, QPointF(x, y));
        sendMouse(bar, QEvent::MouseButtonRelease, QPointF(x, y));
    }

    void clickSwitch(ToggleSwitch& toggle) {
        click(toggle, QPointF(toggle.width() / 2.0, toggle.height() / 2.0));
    }

    PresetButton& preset(int value) {
        for (PresetButton* button : pane().presets().buttons())
            if (button->value() == value) return *button;
        // An unknown value throws, so the test fails with a message instead of dereferencing a
        // null button.
        throw std::out_of_range("no such preset");
    }

    /// Every settings change as (upper limit, limit on), in order.
    std::vector<std::pair<int, bool>> changes;

private:
    LimitPane* pane_ = nullptr;
    // Declared last and so destroyed first, before the list its callback appends to.
    Subscription watch_;
};

TEST_F(LimitPaneTest, TheDragBubbleCoversNothingAboveTheSlider) {
    LimitSlider& slider = pane().slider();
    const TrackMath track{static_cast<double>(slider.width()), LimitSlider::thumb / 2};
    // The bubble is looked for while the button is still down, so the release waits until the end
    // of the test.
    sendMouse(slider, QEvent::MouseButtonPress, QPointF(track.x(50), slider.height() / 2.0));
    const auto* bubble = slider.window()->findChild<DragBubble*>();
    ASSERT_NE(bubble, nullptr);
    ASSERT_TRUE(bubble->isVisible());
    // All rectangles are mapped to the window, because the widgets have different parents and
    // their own coordinates could not be compared.
    const QRect shown(bubble->mapTo(slider.window(), QPoint(0, 0)), bubble->size());
    for (const QWidget* above :
         {static_cast<QWidget*>(&pane().limitSwitch()), static_cast<QWidget*>(&pane().valueLabel())}) {
        const QRect rect(above->mapTo(slider.window(), QPoint(0, 0)), above->size());
        EXPECT_FALSE(shown.intersects(rect)) << above->metaObject()->className();
        // The row above, across the card's width, is clear too.
        EXPECT_LE(rect.bottom(), shown.top());
    }
    sendMouse(slider, QEvent::MouseButtonRelease, QPointF(track.x(50), slider.height() / 2.0));
}

const char* const floorMessage =
    "The native macOS limit starts at 80%. Install the helper to set lower limits.";

TEST_F(LimitPaneTest, DraggingTheSliderToSeventySetsTheLimitOnceOnRelease) {
    // Builds the pane first, so that nothing its creation might report is counted as part of the
    // drag.
    pane();
    changes.clear();
    dragSlider(70);
    EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{70, true}})) << "one call, with 70, on release";
    sync();
    EXPECT_EQ(pane().slider().state().value, 70);
    EXPECT_EQ(pane().valueLabel().text().toStdString(), "70%");
    EXPECT_EQ(pane().presets().state().selected, 70);
    EXPECT_FALSE(model().errorMessage.get());
}

TEST_F(LimitPaneTest, OnTheNativeLimitWithoutTheDaemonTheModelRaisesSeventyToEighty) {
    scriptHardware(ChargeBackendKind::nativeMCL, true);
    pane();
    ASSERT_EQ(pane().slider().state().lowest, 20);
    EXPECT_FALSE(pane().nativeNote().isVisibleTo(&window));

    // The daemon goes away; the drag ends before the screen hears of it.
    hardware->engineSide.setHelperAvailable(false);
    // Brings the model up to date with the missing helper but leaves out sync(), so the pane still
    // offers a range from 20 and lets the drag end at 70.
    model().tick();
    settle();
    changes.clear();
    dragSlider(70);
    // A single entry with 80: the 70 is raised before it is stored, so no listener sees a limit
    // the native backend can't keep.
    EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{80, true}}));
    EXPECT_EQ(policy().upperLimit, 80);
    EXPECT_EQ(model().errorMessage.get(), std::optional<std::string>(floorMessage));

    // Once it hears, the screen offers only 80–100 and says why.
    sync();
    EXPECT_EQ(pane().slider().state().lowest, 80);
    EXPECT_EQ(pane().presets().state().minimum, 80);
    // Presets below the floor stay in the bar and are only disabled. Were the button gone,
    // preset(70) would throw.
    EXPECT_FALSE(preset(70).isEnabled());
    EXPECT_TRUE(preset(90).isEnabled());
    EXPECT_TRUE(pane().nativeNote().isVisibleTo(&window));
    EXPECT_EQ(pane().nativeNote().text().toStdString(), "macOS allows 80–100% without the helper.");
}

TEST_F(LimitPaneTest, WithTheDaemonOrOnAnotherBackendTheRangeStartsAtTwenty) {
    for (const auto& [backend, helper] :
         {std::pair{ChargeBackendKind::nativeMCL, true}, std::pair{ChargeBackendKind::smcTahoe, false},
          std::pair{ChargeBackendKind::firmwareLimit, true}}) {
        // The first round builds the pane and the later ones reuse it, so this also covers a
        // change of backend under a pane that already exists.
        scriptHardware(backend, helper);
        sync();
        EXPECT_EQ(pane().slider().state().lowest, 20) << rawValue(backend);
        EXPECT_FALSE(pane().nativeNote().isVisibleTo(&window)) << rawValue(backend);
    }
}

TEST_F(LimitPaneTest, WithTheLimitOffAPresetSetsItsValueThenTurnsTheLimitOn) {
    model().setLimitEnabled(false);
    sync();
    EXPECT_EQ(pane().valueLabel().text().toStdString(), "Off");
    // The placeholder role greys the word through the palette, so it follows light and dark
    // appearance without a fixed colour.
    EXPECT_EQ(pane().valueLabel().foregroundRole(), QPalette::PlaceholderText);
    EXPECT_FALSE(pane().slider().state().enabled);
    EXPECT_FALSE(pane().presets().state().selected);
    EXPECT_FALSE(pane().limitSwitch().isOn());

    changes.clear();
    click(preset(90), QPointF(preset(90).width() / 2.0, preset(90).height() / 2.0));
    // The value is stored first and the switch second. The other order would briefly turn the
    // limit on with the old value.
    EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{90, false}, {90, true}}));
    sync();
    EXPECT_EQ(pane().valueLabel().text().toStdString(), "90%");
    EXPECT_TRUE(pane().limitSwitch().isOn());
    EXPECT_TRUE(pane().slider().state().enabled);
    EXPECT_EQ(pane().presets().state().selected, 90);
}

TEST_F(LimitPaneTest, TheLimitSwitchGoesThroughTheModel) {
    pane();
    clickSwitch(pane().limitSwitch());
    EXPECT_FALSE(policy().limitEnabled);
    // Read before sync() on purpose: the policy is already off, but the switch waits for the
    // model's answer.
    EXPECT_TRUE(pane().limitSwitch().isOn()) << "the switch shows the model, not its own idea";
    sync();
    EXPECT_FALSE(pane().limitSwitch().isOn());
}

TEST_F(LimitPaneTest, DriftOnShowsTheRangeAndTheBarSetsTheLowerBound) {
    EXPECT_FALSE(pane().rangeRow().isVisibleTo(&window));
    EXPECT_FALSE(pane().driftToggle().detail());
    clickSwitch(pane().driftToggle().toggle());
    EXPECT_TRUE(policy().sailingEnabled);
    sync();
    ASSERT_TRUE(pane().rangeRow().isVisibleTo(&window));
    EXPECT_EQ(pane().driftToggle().detail(), std::optional<QString>("Charging resumes below the range"));
    EXPECT_EQ(pane().rangeOpacity(), 1.0);
    // The range row has only just appeared. The layout has to run before dragRangeTo reads the
    // bar's width.
    window.adjustSize();

    dragRangeTo(60);
    EXPECT_EQ(policy().lowerLimit, 60);
    sync();
    EXPECT_EQ(pane().rangeBar().state().lower, 60);
    EXPECT_EQ(pane().rangeBar().state().upper, 80);
}

TEST_F(LimitPaneTest, WithoutTheDaemonTheDriftBarStartsAtEighty) {
    model().setUpperLimit(90);
    model().setLowerLimit(75);
    model().setSailing(true);
    scriptHardware(ChargeBackendKind::firmwareLimit, false);
    pane();
    window.adjustSize();
    EXPECT_EQ(pane().rangeBar().state().lower, 80) << "the larger of 80 and the stored 75";
    EXPECT_EQ(pane().rangeBar().state().minimum, 80);
    // At x 0 the bar already answers 80, which is not below 70, so the press lands on the left
    // edge, where the handle already is. The stored 75 must survive that.
    dragRangeTo(70);
    EXPECT_EQ(policy().lowerLimit, 75) << "a drag that cannot leave 80 commits nothing";

    // At an upper limit of 80 the bar has no room: dimmed and unusable, the switch still usable.
    model().setUpperLimit(80);
    sync();
    EXPECT_EQ(pane().rangeOpacity(), 0.5);
    EXPECT_FALSE(pane().rangeBar().isEnabled());
    EXPECT_TRUE(pane().driftToggle().toggle().isEnabled());
}

TEST_F(LimitPaneTest, WithTheLimitOffTheDriftBarIsDimmedAndStill) {
    model().setSailing(true);
    // Both settings are made before the pane is built, so this checks the state it starts in and
    // not an update.
    model().setLimitEnabled(false);
    pane();
    window.adjustSize();
    EXPECT_EQ(pane().rangeOpacity(), 0.5);
    EXPECT_FALSE(pane().rangeBar().isEnabled());
}

TEST_F(LimitPaneTest, HeatSwitchAndItsTitle) {
    // The threshold is set while heat protection is still off, and the title shows it all the
    // same.
    model().setHeatThreshold(45.0);
    pane();
    EXPECT_EQ(pane().heatToggle().title().toStdString(), "Pause above 45°C");
    EXPECT_FALSE(pane().heatToggle().detail());
    clickSwitch(pane().heatToggle().toggle());
    EXPECT_TRUE(policy().heatProtectionEnabled);
    sync();
    EXPECT_TRUE(pane().heatToggle().toggle().isOn());
}

TEST(LimitPaneDetail, FirstRuleThatApplies) {
    ChargePolicy policy;
    policy.lowerLimit = 75;
    EngineState holding;
    holding.sailingHolding = true;
    // The note is set as well, to show that the holding flag wins over it.
    holding.note = "Drift: holding";
    EngineState noted;
    noted.note = "Drift paused while hot";
    EngineState otherNote;
    otherNote.note = "Limit applied";
    const struct {
        EngineState engine;
        const char* expected;
    } cases[] = {
        {holding, "Drifting down to 75%"},
        {noted, "Drift paused while hot"},
        {otherNote, "Charging resumes below the range"},
        {EngineState{}, "Charging resumes below the range"},
    };
    for (const auto& c : cases) EXPECT_EQ(sailingDetail(c.engine, policy).toStdString(), c.expected);
}

TEST(LimitPaneTexts, HeatTitleRoundsToWholeDegrees) {
    EXPECT_EQ(LimitPane::heatTitle(45.0).toStdString(), "Pause above 45°C");
    // 40.4 drops to 40, so the title never shows a fraction.
    EXPECT_EQ(LimitPane::heatTitle(40.4).toStdString(), "Pause above 40°C");
}

}  // namespace
}  // namespace halvex::test
