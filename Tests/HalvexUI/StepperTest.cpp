// The settings' stepper from the keyboard: one stop of the focus, whose keys change its
// own value and nothing around it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "EventLoopWait.h"
#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Settings/StepperRow.h"
#include "HalvexUI/Views/Stepper.h"
#include "HalvexUI/Views/ToggleSwitch.h"

namespace halvex {
namespace {

/// A drop-down list over a stepper row over a switch, as the Power pane has them, with
/// the row bound to a plain number.
class StepperTest : public testing::Test {
protected:
    // Builds the window afresh; a second call destroys the former one with its children, so each
    // case of a table starts clean. `value` is not reset here: set it first, because the row shows
    // it at once.
    void make(int lowest, int highest, int step, int page) {
        window = std::make_unique<QWidget>();
        window->setPalette(paletteFor(Appearance::light));
        auto* column = new QVBoxLayout(window.get());
        list = new QComboBox;
        list->addItems(
            {QStringLiteral("Never"), QStringLiteral("Below a level"), QStringLiteral("On battery")});
        // The middle one of three entries, so an arrow key that strays into the list changes the
        // index in either direction.
        list->setCurrentIndex(1);
        column->addWidget(list);
        // The row reads and writes `value` through this binding. The setter looks up `row` when it
        // is called, by which time the assignment is done.
        row = new StepperRow(QStringLiteral("When the battery is below"),
                             SettingBinding<int>{[this] { return value; },
                                                 [this](int v) {
                                                     value = v;
                                                     row->refresh(QString::number(v) + QLatin1Char('%'));
                                                 }},
                             lowest, highest, step, page);
        // The setter has not run yet, so the first text has to be put in by hand.
        row->refresh(QString::number(value) + QLatin1Char('%'));
        column->addWidget(row);
        below = new ToggleSwitch(ToggleSwitch::Size::small, [](bool) {});
        column->addWidget(below);
        window->show();
        window->activateWindow();
        // Qt reports no focus widget until the window is active, and the key presses depend on it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        processPostedEvents();
    }

    /// Presses `key` where the focus is, as the window system delivers it.
    void press(Qt::Key key) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window.get(), key);
        processPostedEvents();
    }

    // Owns the three controls below through Qt's parent links, which adding them to the layout
    // sets up; their pointers are plain views.
    std::unique_ptr<QWidget> window;
    QComboBox* list = nullptr;
    StepperRow* row = nullptr;
    ToggleSwitch* below = nullptr;
    int value = 50;
};

TEST_F(StepperTest, TabStopsOnceOnTheStepperAndAClickLeavesTheFocusWhereItWas) {
    make(5, 95, 5, percentPage);
    list->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &row->stepper());
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), below) << "the stepper is one stop, not one per arrow";
    press(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), &row->stepper());

    // Puts the focus on the list first, so that a click which took it would show. One click on the
    // rising half adds one step: 50 becomes 55.
    list->setFocus(Qt::MouseFocusReason);
    QTest::mouseClick(&row->stepper(), Qt::LeftButton, {}, row->stepper().riseArea().center());
    processPostedEvents();
    EXPECT_EQ(value, 55);
    EXPECT_EQ(QApplication::focusWidget(), list);
}

TEST_F(StepperTest, ItsKeysStepItsOwnValueInsideTheRangeAndNeverReachANeighbour) {
    struct Case {
        const char* name;
        // `page` sets how far Page Up and Page Down go, apart from `step`.
        int lowest, highest, step, page;
        int from;
        Qt::Key key;
        /// After the key was pressed twice.
        int to;
    };
    // Each result covers two presses. A percent page is ten points whether the step is 5 or 1, so
    // 50 goes to 70; a page of minutes is sixty, so 120 goes to 240. Near an end the value is held
    // at the limit: 90 plus 10 would pass 95 and stops there. Left and Right leave 50 alone.
    const Case cases[] = {
        {"up", 5, 95, 5, percentPage, 50, Qt::Key_Up, 60},
        {"down", 5, 95, 5, percentPage, 50, Qt::Key_Down, 40},
        {"page up, ten points", 5, 95, 5, percentPage, 50, Qt::Key_PageUp, 70},
        {"page down, ten points", 5, 95, 5, percentPage, 50, Qt::Key_PageDown, 30},
        {"a page of single steps", 20, 79, 1, percentPage, 50, Qt::Key_PageUp, 70},
        {"a page of a duration, an hour", 15, 480, 15, minutesPage, 120, Qt::Key_PageUp, 240},
        {"page up stops at the top", 5, 95, 5, percentPage, 90, Qt::Key_PageUp, 95},
        {"page down stops at the bottom", 5, 95, 5, percentPage, 10, Qt::Key_PageDown, 5},
        {"up at the top", 5, 95, 5, percentPage, 95, Qt::Key_Up, 95},
        {"down at the bottom", 5, 95, 5, percentPage, 5, Qt::Key_Down, 5},
        {"left", 5, 95, 5, percentPage, 50, Qt::Key_Left, 50},
        {"right", 5, 95, 5, percentPage, 50, Qt::Key_Right, 50},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Before make(), which shows this value when it builds the row.
        value = test.from;
        make(test.lowest, test.highest, test.step, test.page);
        row->stepper().setFocus(Qt::TabFocusReason);
        // Twice: a key that moved the focus away would show on the second press.
        press(test.key);
        press(test.key);
        EXPECT_EQ(value, test.to);
        EXPECT_EQ(QApplication::focusWidget(), &row->stepper());
        EXPECT_EQ(list->currentIndex(), 1) << "the drop-down list above changed";
        // The percent sign comes from the fixture's own binding, so the duration case reads 240%
        // here too.
        EXPECT_EQ(row->valueLabel().text(), QString::number(test.to) + QLatin1Char('%'));
    }
}

}  // namespace
}  // namespace halvex
