/*
 * Drives three limit controls, a slider, a range bar and a preset bar, with synthetic mouse, key
 * and accessibility input and checks what they show and what they report. None of them settles a
 * new value alone: a gesture calls the callback given at construction, which here appends to a
 * vector, and the committed value changes only when the caller passes a new state with setState.
 * Tests therefore set a state, send input, read the vector, and sometimes play the caller by
 * answering. Pointer positions are worked out from the percent scale, so each widget's width has
 * to be set before the mouse events are sent.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTest>
#include <vector>

#include "HalvexUI/Views/LimitSlider.h"
#include "HalvexUI/Views/PresetBar.h"
#include "HalvexUI/Views/SailingRangeBar.h"
#include "HalvexUI/Views/ToolTipText.h"
#include "HalvexUI/Views/TrackMath.h"
#include "PointerEvents.h"

namespace halvex {
namespace {

/// A slider 220 wide: the usable track is 200, so x = 10 + 2·p.
struct LimitControlsSlider : testing::Test {
    // Declared before the slider, so it is built first and destroyed last: the slider's callback
    // writes to it through `this`.
    std::vector<int> commits;
    LimitSlider slider{[this](int v) { commits.push_back(v); }};

    // The width of 220 is what makes x() true. In the state, 80 is the committed value, 50 and 100
    // are the range, and the last field enables the pointer.
    void SetUp() override {
        slider.resize(220, 20);
        slider.setState({80, 55, 50, 100, true});
    }
    double x(double percent) const { return 10 + 2 * percent; }
};

TEST_F(LimitControlsSlider, CommitsOnceOnReleaseAndNeverDuringADrag) {
    sendMouse(slider, QEvent::MouseButtonPress, QPointF(x(80), 10));
    sendMouse(slider, QEvent::MouseMove, QPointF(x(70), 10));
    sendMouse(slider, QEvent::MouseMove, QPointF(x(65), 10));
    EXPECT_TRUE(commits.empty());
    // The drag value exists only between press and release. While it does, the shown value and the
    // bubble follow it, and the committed 80 stays untouched.
    EXPECT_EQ(slider.dragValue(), 65);
    EXPECT_EQ(slider.shownValue(), 65);
    EXPECT_EQ(slider.bubbleText().toStdString(), "65%");
    sendMouse(slider, QEvent::MouseButtonRelease, QPointF(x(65), 10));
    EXPECT_EQ(commits, std::vector<int>{65});
    EXPECT_FALSE(slider.dragValue());
    EXPECT_TRUE(slider.bubbleText().isEmpty());
    // Until the caller answers, the released value stays: the thumb does not jump back.
    EXPECT_EQ(slider.shownValue(), 65);
}

TEST_F(LimitControlsSlider, TheCallersAnswerDecidesWhatShowsAfterARelease) {
    const struct {
        const char* name;
        int answer;  ///< the value the caller passes back
        int shown;
    } cases[] = {{"applied", 65, 65}, {"raised by the model", 80, 80}, {"unchanged", 80, 80}};
    // A released value is held as pending until the next setState, which ends the wait whatever
    // value it brings: 65 keeps the thumb where it was dropped, 80 sends it back.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the committed value back to 80. The first row leaves it at 65, where a release at
        // x(65) would be no change.
        slider.setState({80, 55, 50, 100, true});
        sendMouse(slider, QEvent::MouseButtonPress, QPointF(x(65), 10));
        sendMouse(slider, QEvent::MouseButtonRelease, QPointF(x(65), 10));
        ASSERT_EQ(slider.shownValue(), 65);
        // Only the second field differs from the starting state when the answer is 80, so an
        // answer that leaves the value alone still has to clear the pending 65.
        slider.setState({c.answer, 56, 50, 100, true});
        EXPECT_EQ(slider.shownValue(), c.shown);
        EXPECT_EQ(slider.state().value, c.answer);
        // Answered: later states move it again as usual.
        slider.setState({c.answer, 57, 50, 100, true});
        EXPECT_EQ(slider.shownValue(), c.answer);
    }
}

TEST_F(LimitControlsSlider, ClampsToTheRangeRaisingFirst) {
    const struct {
        // Positions off the track are legal input: -40 maps to -25 percent and is raised to 50,
        // 400 maps to 195 and is cut to 100. x(64.5) is 139, which rounds up to 65, and x(64.4)
        // rounds down to 64.
        double x;
        int expected;
    } cases[] = {{-40, 50}, {0, 50}, {x(20), 50}, {x(64.5), 65}, {x(64.4), 64}, {x(100), 100}, {400, 100}};
    // No click is answered here, so each is compared with the committed 80 and not with the
    // previous click. That is why 50 is committed three times running.
    for (const auto& c : cases) {
        commits.clear();
        click(slider, QPointF(c.x, 10));
        EXPECT_EQ(commits, std::vector<int>{c.expected}) << c.x;
    }
    // A range whose bounds cross yields the upper bound: it is applied last.
    slider.setState({80, 55, 90, 60, true});
    commits.clear();
    // 30 is first raised to the lower bound 90, then cut to 60. Applied the other way round, the
    // bounds would give 90.
    click(slider, QPointF(x(30), 10));
    EXPECT_EQ(commits, std::vector<int>{60});
}

TEST_F(LimitControlsSlider, ReleaseAtTheCommittedValueCommitsNothing) {
    click(slider, QPointF(x(80), 10));
    // What counts is where the drag ends, compared with the committed value: passing through 60 on
    // the way back to 80 leaves nothing to report.
    sendMouse(slider, QEvent::MouseButtonPress, QPointF(x(60), 10));
    sendMouse(slider, QEvent::MouseMove, QPointF(x(80), 10));
    sendMouse(slider, QEvent::MouseButtonRelease, QPointF(x(80), 10));
    EXPECT_TRUE(commits.empty());
    EXPECT_TRUE(slider.bubbleText().isEmpty());
}

// The enabled flag gates the pointer only. Accessible actions still reach the callback, with the
// same step of five.
TEST_F(LimitControlsSlider, DisabledIgnoresThePointerButAnswersAccessibility) {
    slider.setState({80, 55, 50, 100, false});
    click(slider, QPointF(x(60), 10));
    EXPECT_TRUE(commits.empty());
    EXPECT_FALSE(slider.dragValue());

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&slider);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), "Charge limit");
    EXPECT_EQ(accessible->text(QAccessible::Value).toStdString(), "80 percent");
    // Screen readers on this platform speak the bare number and the description.
    EXPECT_EQ(accessible->text(QAccessible::Description).toStdString(), "80 percent");
    ASSERT_NE(accessible->actionInterface(), nullptr);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    accessible->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    // Both step from the committed value: the caller has not answered the first yet.
    EXPECT_EQ(commits, (std::vector<int>{85, 75}));
}

TEST_F(LimitControlsSlider, ArrowKeysStepTheLimitByFiveWithinItsRange) {
    // A bit test, so a wider policy that includes Tab passes too. Without Tab focus the arrow keys
    // could not be reached from the keyboard.
    EXPECT_TRUE(slider.focusPolicy() & Qt::TabFocus);
    const struct {
        int value;
        Qt::Key key;
        // Near the ends the step is cut to the range: 98 + 5 = 103 gives 100, and 52 - 5 = 47
        // gives 50.
        int expected;
    } cases[] = {
        {80, Qt::Key_Right, 85}, {80, Qt::Key_Up, 85},     {80, Qt::Key_Left, 75},
        {80, Qt::Key_Down, 75},  {98, Qt::Key_Right, 100}, {52, Qt::Key_Left, 50},
    };
    for (const auto& c : cases) {
        commits.clear();
        slider.setState({c.value, 55, 50, 100, true});
        QTest::keyClick(&slider, c.key);
        EXPECT_EQ(commits, std::vector<int>{c.expected}) << c.value << " " << c.key;
        // Plays the caller accepting the step. After the last row this leaves 50 committed, which
        // the two presses below start from.
        slider.setState({c.expected, 55, 50, 100, true});
    }
    // Keys pressed before the caller answers step from the committed value, the one read out.
    commits.clear();
    QTest::keyClick(&slider, Qt::Key_Right);
    QTest::keyClick(&slider, Qt::Key_Right);
    EXPECT_EQ(commits, (std::vector<int>{55, 55}));
    // Other keys are not the slider's.
    commits.clear();
    QTest::keyClick(&slider, Qt::Key_A);
    EXPECT_TRUE(commits.empty());
}

// Unlike a pointer release at the committed value, a step that cannot move still commits: 100
// stays 100 and is reported. From 52, a step down would be 47 and stops at 50.
TEST_F(LimitControlsSlider, AccessibilityStepsStopAtTheBoundsAndStillCommit) {
    slider.setState({100, 55, 50, 100, true});
    slider.accessibilityIncrement();
    slider.setState({52, 55, 50, 100, true});
    slider.accessibilityDecrement();
    EXPECT_EQ(commits, (std::vector<int>{100, 50}));
}

// The usable length is the width less the inset on both sides, but at least 1. Here 20.5 - 20
// leaves 0.5, which becomes 1, so 10.5 is halfway and the division never meets zero or a negative
// length.
TEST(LimitControlsTrack, NarrowControlsMapAsIfOnePointWide) {
    const TrackMath narrow{20.5, 10};
    EXPECT_DOUBLE_EQ(narrow.usable(), 1);
    EXPECT_EQ(narrow.percentAt(10.5), 50);
    EXPECT_EQ(narrow.percentAt(11), 100);
    const TrackMath normal{220, 10};
    EXPECT_EQ(normal.percentAt(10 + 2 * 37.5), 38);  // halves away from zero
    // -0.5 percent rounds to -1 and is returned as such: percentAt does not clamp, so keeping a
    // value in range is left to the controls.
    EXPECT_EQ(normal.percentAt(10 - 2 * 0.5), -1);
}

// The position is rounded to a percent, raised to the state's last field, the minimum, then cut to
// one below the upper limit. With {79, 80, 60, 80}, 10 is raised to 80 and cut to 79, so the lower
// bound stays under the upper one even when the minimum does not.
TEST(LimitControlsRange, LowerBoundStaysBetweenMinimumAndBelowTheUpperLimit) {
    // 216 wide: usable 200, x = 8 + 2·p.
    const struct {
        SailingRangeBar::State state;
        double x;
        int expected;
    } cases[] = {
        {{70, 80, 60, 50}, 8 + 2 * 65.0, 65}, {{70, 80, 60, 50}, 8 + 2 * 20.0, 50},
        {{70, 80, 60, 50}, 8 + 2 * 95.0, 79}, {{70, 80, 60, 50}, 500, 79},
        {{79, 80, 60, 80}, 8 + 2 * 10.0, 79}, {{79, 80, 60, 80}, 8 + 2 * 90.0, 79},
    };
    for (const auto& c : cases) EXPECT_EQ(SailingRangeBar::lowerAt(c.x, 216, c.state), c.expected) << c.x;
}

TEST(LimitControlsRange, DragCommitsOnReleaseOnlyWhenChanged) {
    std::vector<int> commits;
    SailingRangeBar bar([&commits](int v) { commits.push_back(v); });
    // Only the width is chosen; the bar keeps its own height, which includes the labels row
    // clicked further down.
    bar.resize(216, bar.height());
    bar.setState({70, 80, 60, 50});
    sendMouse(bar, QEvent::MouseButtonPress, QPointF(8 + 2 * 60.0, 8));
    sendMouse(bar, QEvent::MouseMove, QPointF(8 + 2 * 62.0, 8));
    EXPECT_TRUE(commits.empty());
    EXPECT_EQ(bar.lowerLabel().toStdString(), "Recharge at 62%");
    EXPECT_EQ(bar.upperLabel().toStdString(), "Stop at 80%");
    sendMouse(bar, QEvent::MouseButtonRelease, QPointF(8 + 2 * 62.0, 8));
    EXPECT_EQ(commits, std::vector<int>{62});
    // The label falls back to the committed 70 at release, where the slider would go on showing
    // the released value until the caller answers.
    EXPECT_EQ(bar.lowerLabel().toStdString(), "Recharge at 70%");

    // 70 is still the committed bound, since the 62 was never answered, so this click changes
    // nothing.
    click(bar, QPointF(8 + 2 * 70.0, 8));
    // The labels row below the bar takes no drags.
    click(bar, QPointF(8 + 2 * 55.0, bar.height() - 2));
    EXPECT_EQ(commits, std::vector<int>{62});

    EXPECT_EQ(bar.accessibleValue().toStdString(), "70 to 80 percent");
    bar.setState({79, 80, 60, 50});
    // 79 + 1 would reach the upper limit, so the step stays at 79 and is still reported; below, 50
    // - 1 stays at the minimum in the same way.
    bar.accessibilityIncrement();
    bar.setState({50, 80, 60, 50});
    bar.accessibilityDecrement();
    EXPECT_EQ(commits, (std::vector<int>{62, 79, 50}));
}

TEST(LimitControlsRange, ArrowKeysStepTheLowerBoundByOneBelowTheUpperLimit) {
    std::vector<int> commits;
    SailingRangeBar bar([&commits](int v) { commits.push_back(v); });
    EXPECT_TRUE(bar.focusPolicy() & Qt::TabFocus);
    const struct {
        SailingRangeBar::State state;
        Qt::Key key;
        int expected;
    } cases[] = {
        {{70, 80, 60, 50}, Qt::Key_Right, 71}, {{70, 80, 60, 50}, Qt::Key_Up, 71},
        {{70, 80, 60, 50}, Qt::Key_Left, 69},  {{70, 80, 60, 50}, Qt::Key_Down, 69},
        {{79, 80, 60, 50}, Qt::Key_Right, 79}, {{50, 80, 60, 50}, Qt::Key_Left, 50},
    };
    for (const auto& c : cases) {
        commits.clear();
        bar.setState(c.state);
        QTest::keyClick(&bar, c.key);
        EXPECT_EQ(commits, std::vector<int>{c.expected}) << c.state.lower << " " << c.key;
    }
}

TEST(LimitControlsRange, AssistiveToolsReadTheLowerBoundBetweenTheMinimumAndBelowTheUpperLimit) {
    SailingRangeBar bar([](int) {});
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&bar);
    ASSERT_NE(accessible, nullptr);
    QAccessibleValueInterface* value = accessible->valueInterface();
    ASSERT_NE(value, nullptr);
    const struct {
        SailingRangeBar::State state;
        double minimum, maximum;
    } cases[] = {
        {{70, 80, 60, 50}, 50, 79},
        // A minimum at the upper limit leaves the one value below it, never a range that ends before it
        // starts.
        {{80, 80, 60, 80}, 79, 79},
    };
    for (const auto& c : cases) {
        bar.setState(c.state);
        // The current value is the state's lower bound as given. In the second row that is 80,
        // while both reported limits are 79.
        EXPECT_EQ(value->currentValue().toDouble(), c.state.lower);
        EXPECT_EQ(value->minimumValue().toDouble(), c.minimum) << c.state.minimum;
        EXPECT_EQ(value->maximumValue().toDouble(), c.maximum) << c.state.minimum;
        EXPECT_EQ(value->minimumStepSize().toDouble(), 1);
        EXPECT_EQ(accessible->text(QAccessible::Description),
                  QStringLiteral("%1 to %2 percent").arg(c.state.lower).arg(c.state.upper));
    }
}

TEST(LimitControlsPresets, TooltipsAndEnabledStatesFollowTheHelper) {
    std::vector<int> chosen;
    PresetBar bar([&chosen](int v) { chosen.push_back(v); });
    bar.resize(240, 30);
    // A preset can be chosen when the bar is enabled and the preset is not below the minimum. The
    // tooltip follows the minimum alone: in the last row every button is disabled, yet only 40,
    // below 50, says it needs the helper.
    const struct {
        int minimum;
        bool enabled;
        std::vector<bool> choosable;
        std::vector<const char*> tips;
    } cases[] = {
        {50,
         true,
         {false, true, true, true},
         {"Needs the helper", "Limit to 60%", "Limit to 80%", "Limit to 100%"}},
        {0,
         true,
         {true, true, true, true},
         {"Limit to 40%", "Limit to 60%", "Limit to 80%", "Limit to 100%"}},
        {50,
         false,
         {false, false, false, false},
         {"Needs the helper", "Limit to 60%", "Limit to 80%", "Limit to 100%"}},
    };
    for (const auto& c : cases) {
        bar.setState({{40, 60, 80, 100}, 80, c.minimum, c.enabled});
        // Stops the test here on a wrong count, since the loop indexes four buttons.
        ASSERT_EQ(bar.buttons().size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(bar.buttons()[i]->isEnabled(), c.choosable[i]) << c.minimum << " " << i;
            EXPECT_EQ(toolTipText(*bar.buttons()[i]).toStdString(), c.tips[i]);
        }
    }
}

TEST(LimitControlsPresets, SelectionHighlightAndClicks) {
    std::vector<int> chosen;
    PresetBar bar([&chosen](int v) { chosen.push_back(v); });
    bar.resize(240, 30);
    bar.setState({{60, 80, 100}, 80, 50, true});
    const auto* selected = bar.buttons()[1];
    EXPECT_TRUE(selected->selected());
    EXPECT_EQ(selected->textColor(), QColor(Qt::white));
    ASSERT_TRUE(bar.highlight());
    // The highlight covers exactly the selected button's rectangle, in the coordinates of the
    // button's parent.
    EXPECT_EQ(*bar.highlight(), QRectF(selected->geometry()));

    // Clicking the preset already selected still reports it: 80 arrives although 80 is the current
    // value.
    click(*bar.buttons()[1], QPointF(5, 5));
    click(*bar.buttons()[2], QPointF(5, 5));
    EXPECT_EQ(chosen, (std::vector<int>{80, 100}));

    // No value at all and a value that matches no preset, such as 70, look the same: no highlight
    // and no selected button. The state before had 80 selected, so this also checks that the old
    // selection is cleared.
    for (const std::optional<int> none : {std::optional<int>{}, std::optional<int>{70}}) {
        bar.setState({{60, 80, 100}, none, 50, true});
        EXPECT_FALSE(bar.highlight());
        for (const auto* button : bar.buttons()) EXPECT_FALSE(button->selected());
    }
}

}  // namespace
}  // namespace halvex
