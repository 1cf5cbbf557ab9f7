// The settings window as a user meets it on a desktop: its drop-down lists open as
// windows of their own that hold the keyboard, keys come from the X server, and Tab walks
// each pane's controls in the order they are seen, each ringed and named by its label.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QTimeEdit>
#include <functional>
#include <vector>

#include "ApplicationOnDesktop.h"
#include "HalvexUI/MenuBar/MenuBarStyleCell.h"
#include "HalvexUI/MenuBar/MenuBarStylePicker.h"
#include "HalvexUI/Settings/ChargingPane.h"
#include "HalvexUI/Settings/EnergyRulesPane.h"
#include "HalvexUI/Settings/FormRows.h"
#include "HalvexUI/Settings/GeneralPane.h"
#include "HalvexUI/Settings/PowerPane.h"
#include "HalvexUI/Settings/RuleRow.h"
#include "HalvexUI/Settings/SchedulePane.h"
#include "HalvexUI/Settings/ScheduleRow.h"
#include "HalvexUI/Settings/SettingsView.h"
#include "HalvexUI/Settings/StepperRow.h"
#include "HalvexUI/StatusItem/StatusItemController.h"
#include "HalvexUI/Views/KeyboardFocus.h"
#include "HalvexUI/Views/LimitSlider.h"
#include "HalvexUI/Views/PillButton.h"
#include "HalvexUI/Views/ToggleSwitch.h"
#include "HalvexUI/Windows/SettingsWindow.h"

namespace halvex::test {
namespace {

/// What the X server shows of `widget` now: its repaints, not a fresh rendering.
QImage onScreen(const QWidget& widget) {
    // Taken in global coordinates because window 0 in the grab below is the whole screen. Whatever
    // lies over the widget at that moment is therefore in the picture too.
    const QPoint corner = widget.mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, corner.x(), corner.y(), widget.width(), widget.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// A rule with only its name set, all else at the defaults of `ProcessRule`, so a test finds its
// row by name or by position.
ProcessRule rule(const std::string& name) {
    ProcessRule made;
    made.name = name;
    return made;
}

// Drives the settings window through the application's own controller. `open()` comes first in
// each test: `pane()` and `openList()` work on the window it returns and on the pane it selected.
class SettingsWindowOnDisplay : public ApplicationOnDesktop {
protected:
    /// Opens the settings window on `pane`, as the menu does, and waits until it has the keyboard.
    SettingsWindow& open(SettingsPane pane) {
        // Comes before `settingsWindow()`, whose pointer is dereferenced on the next line and so
        // must already lead to a window.
        controller->openSettings();
        SettingsWindow& window = *controller->settingsWindow();
        window.select(pane);
        // An active window is not enough: keys go to the focus widget, so both are awaited. This
        // is an EXPECT because a fatal assertion cannot be used in a function that returns a
        // value; the test goes on after a failure here.
        EXPECT_TRUE(waitFor([&] { return window.isActiveWindow() && QApplication::focusWidget(); }))
            << "the settings window never took the keyboard";
        return window;
    }
    // `Pane` has to be the class of the pane now shown, the one last given to `open()`: for any
    // other the cast yields null.
    template <class Pane>
    Pane& pane(SettingsWindow& window) {
        auto* shown = qobject_cast<Pane*>(window.view().paneView());
        EXPECT_NE(shown, nullptr);
        return *shown;
    }
    /// Opens `list` with a click, as a user does; whether it opened.
    bool openList(SettingsWindow& window, QComboBox& list) {
        // The click lands at a place on the screen, so a list further down the pane is scrolled
        // into sight first and given a moment to settle there.
        window.view().detailScroll().ensureWidgetVisible(&list);
        rest(100);
        clickOn(list);
        // Both are awaited since the keys a test sends next are meant for the popup: the view has
        // to be visible and Qt has to count a popup as active.
        return waitFor([&] { return list.view()->isVisible() && QApplication::activePopupWidget(); });
    }
};

// Takes one drop-down list from each of three panes and goes three rounds with each: open the
// list, Ctrl+W, Escape for the list, Escape for the window. The window is closed at the end of a
// round, so the next one starts by opening it again.
TEST_F(SettingsWindowOnDisplay, EscapeOnAnOpenDropDownListClosesTheListAndLeavesTheWindowOpen) {
    // The schedule and energy cases take the list of the first row, so each of those panes needs
    // one row to begin with.
    changeSettings([](AppSettings& settings) {
        settings.scheduleTasks.push_back(ScheduleTask{});
        settings.processRules.push_back(rule("builder"));
    });
    // The list is looked up by a function, not held by reference, because the pane that owns it is
    // there only once the window has been opened on it.
    struct Case {
        SettingsPane pane;
        std::function<QComboBox&(SettingsWindow&)> list;
    };
    const std::vector<Case> cases{
        {SettingsPane::power,
         [&](SettingsWindow& w) -> QComboBox& { return pane<PowerPane>(w).automation(); }},
        {SettingsPane::schedule,
         [&](SettingsWindow& w) -> QComboBox& { return pane<SchedulePane>(w).rows().at(0)->action(); }},
        {SettingsPane::energy,
         [&](SettingsWindow& w) -> QComboBox& {
             return pane<EnergyRulesPane>(w).rules().at(0)->whenPicker();
         }},
    };
    for (const Case& test : cases) {
        const std::string name(rawValue(test.pane));
        // Every time, not only the first.
        for (int round = 0; round < 3; ++round) {
            SettingsWindow& window = open(test.pane);
            QComboBox& list = test.list(window);
            // Read before the list opens, to be compared after Escape: closing the list must not
            // take over the entry that was highlighted in it.
            const QString chosen = list.currentText();
            ASSERT_TRUE(openList(window, list)) << name << ": the list did not open";

            // Ctrl+W is the window's too: with the list open it leaves the window be.
            input->key('w', true);
            // A fixed pause, not a wait: the window is visible already, so waiting for that would
            // succeed at once and miss a close that comes a little later.
            rest(300);
            EXPECT_TRUE(window.isVisible()) << name << " round " << round << ": Ctrl+W closed the window";

            input->key(XInput::escape);
            EXPECT_TRUE(waitFor([&] { return !list.view()->isVisible(); }))
                << name << ": the list stayed open";
            // The list has closed by now; the pause leaves time for the same Escape to reach the
            // window as well, which is what the next check would catch.
            rest(300);
            EXPECT_TRUE(window.isVisible()) << name << " round " << round << ": Escape closed the window";
            EXPECT_EQ(list.currentText(), chosen) << name << ": Escape chose an entry";

            // With the list closed, the next Escape is the window's.
            input->key(XInput::escape);
            EXPECT_TRUE(waitFor([&] { return !window.isVisible(); }))
                << name << " round " << round << ": the second Escape left the window open";
        }
    }
}

// Adds two rules by typing a name and pressing Return, while a limit is in force so that the
// button removing all limits is there. After each one it checks where the focus went, then presses
// Return once more in the emptied field and checks that no limit was touched.
TEST_F(SettingsWindowOnDisplay, ReturnInTheAddFieldKeepsTheFocusOffEveryDestructiveButton) {
    changeSettings([](AppSettings& settings) { settings.processRules.push_back(rule("builder")); });
    ActiveLimit limit;
    limit.id = "pid:42";
    limit.name = "Editor";
    limit.spec = ThrottleSpec{ThrottleKind::cap, 50, 1000, false};
    limit.processCount = 1;
    // Published before the window opens, so the energy pane has a running limit to show from the
    // start.
    throttler->publish({limit});
    SettingsWindow& window = open(SettingsPane::energy);
    EnergyRulesPane& rules = pane<EnergyRulesPane>(window);
    // Without this button on the pane the test would pass while proving nothing, so it stops here.
    ASSERT_NE(rules.removeAllButton(), nullptr);

    // The second name is added to a longer list: the rules are builder and hx after the first
    // pass, then builder, hx and hy.
    for (const std::string name : {"hx", "hy"}) {
        clickOn(rules.nameField());
        ASSERT_TRUE(waitFor([&] { return rules.nameField().hasFocus(); }));
        for (const char letter : name) input->key(static_cast<unsigned char>(letter));
        // The keys travel through the X server, so the whole name has to arrive in the field
        // before Return is sent.
        ASSERT_TRUE(waitFor([&] { return rules.nameField().text() == QString::fromStdString(name); }));
        input->key(XInput::enter);
        ASSERT_TRUE(waitFor([&] {
            // A new rule goes to the end of the stored list, so the last entry is the one to look
            // at. In the first pass that is "builder" until Return has done its work, then "hx".
            const auto& stored = model().settings.get().processRules;
            return !stored.empty() && stored.back().name == name;
        })) << "Return added no rule";
        rest(300);

        // The keys go to the rule just added.
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // The row of the new rule is the last one, matching its place in the settings. On failure
        // the message gives the class of the widget that has the focus and, for a button, its
        // text.
        EXPECT_EQ(focus, &rules.rules().back()->enabledSwitch())
            << "the focus went to a " << focus->metaObject()->className() << " \""
            << (qobject_cast<QAbstractButton*>(focus)
                    ? qobject_cast<QAbstractButton*>(focus)->text().toStdString()
                    : std::string())
            << "\"";
        EXPECT_TRUE(rules.nameField().text().isEmpty());
        // Return in the empty field presses nothing.
        clickOn(rules.nameField());
        ASSERT_TRUE(waitFor([&] { return rules.nameField().hasFocus(); }));
        // Counted just before Return, so that only what this key press commits can make a
        // difference.
        const std::size_t before = throttler->committed.size();
        input->key(XInput::enter);
        rest(300);
        EXPECT_EQ(throttler->committed.size(), before) << "Return removed every limit";
        // The one limit published at the start is still in force, in the second pass as in the
        // first.
        EXPECT_EQ(throttler->limits().size(), 1u);
        EXPECT_TRUE(window.isVisible());
    }
}

// Reaches each control with Tab, presses Up twice, then Left and Right, and checks three things:
// the stored value, the text of the list beside the control, and the widget that has the focus.
TEST_F(SettingsWindowOnDisplay, UpOnAStepperStepsItsOwnValueAndLeavesTheListAboveAlone) {
    changeSettings([](AppSettings& settings) {
        settings.lowPowerAuto = LowPowerAutomation::belowThreshold;
        // The known start of the first case: two Ups take it from 20 to 30, five at a time.
        settings.lowPowerThreshold = 20;
        settings.scheduleTasks.push_back(ScheduleTask{});
    });
    struct Case {
        const char* name;
        SettingsPane pane;
        /// The control the keys go to, the one next to it, and what each shows now.
        std::function<QWidget&(SettingsWindow&)> control;
        // A combo box changes its entry on the arrow keys when they reach it, so its text shows
        // whether a key went astray.
        std::function<QComboBox&(SettingsWindow&)> neighbour;
        // Read from the stored settings and not from the control, so a step counts only once it
        // has been saved.
        std::function<int()> value;
        int afterTwoUps;
    };
    // The lambda's deduced return type is a plain value, so each call hands out a copy of the
    // settings as they are then; a result kept across a key press would be out of date.
    const auto& stored = [this] { return model().settings.get(); };
    const std::vector<Case> cases{
        {"the low power threshold", SettingsPane::power,
         [&](SettingsWindow& w) -> QWidget& { return pane<PowerPane>(w).threshold(); },
         [&](SettingsWindow& w) -> QComboBox& { return pane<PowerPane>(w).automation(); },
         [&] { return stored().lowPowerThreshold; }, 30},
        {"a schedule task's value", SettingsPane::schedule,
         [&](SettingsWindow& w) -> QWidget& { return pane<SchedulePane>(w).rows().at(0)->value(); },
         [&](SettingsWindow& w) -> QComboBox& { return pane<SchedulePane>(w).rows().at(0)->action(); },
         [&] { return stored().scheduleTasks.at(0).value; }, 90},
        {"a schedule task's time box", SettingsPane::schedule,
         [&](SettingsWindow& w) -> QWidget& { return pane<SchedulePane>(w).rows().at(0)->time(); },
         [&](SettingsWindow& w) -> QComboBox& { return pane<SchedulePane>(w).rows().at(0)->action(); },
         [&] { return stored().scheduleTasks.at(0).hour; }, 11},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        SettingsWindow& window = open(test.pane);
        QWidget& control = test.control(window);
        QComboBox& neighbour = test.neighbour(window);
        const QString chosen = neighbour.currentText();
        const int before = test.value();
        ASSERT_TRUE(walk.tabTo(control)) << "Tab never reached it";
        // The widget that holds the focus is remembered as found, without assuming that it is
        // `control` itself, and compared after the last key.
        const QWidget* focus = QApplication::focusWidget();

        press(XInput::arrowUp);
        press(XInput::arrowUp);
        EXPECT_TRUE(waitFor([&] { return test.value() == test.afterTwoUps; }, 10000))
            << "from " << before << " to " << test.value();
        // Left and Right belong to it too: neither moves the focus.
        press(XInput::arrowLeft);
        // Sent right after Left, so a control that steps on these keys ends where it was, for
        // instance 30 to 25 and back to 30, and one that ignores them has not moved either.
        press(XInput::arrowRight);
        rest(300);
        EXPECT_EQ(test.value(), test.afterTwoUps);
        EXPECT_EQ(neighbour.currentText().toStdString(), chosen.toStdString())
            << "the list next to it changed";
        EXPECT_EQ(QApplication::focusWidget(), focus) << "the focus moved";
        EXPECT_TRUE(control.isVisible());
        closeWindow(window);
    }
    // Both stored choices are checked as well as the text on screen: the automation set at the
    // start, and the action the task was added with.
    EXPECT_EQ(stored().lowPowerAuto, LowPowerAutomation::belowThreshold);
    EXPECT_EQ(stored().scheduleTasks.at(0).action, ScheduleActionType::setLimit);
}

// Opens each pane in turn with its optional controls switched on and has the walk compare the
// stops, in order, with the labels listed here. A control added to a pane, moved or renamed has to
// be changed in this list too.
TEST_F(SettingsWindowOnDisplay, TabWalksEachPaneAsItIsSeenAndEachStopShowsTheRingAndReadsItsLabel) {
    changeSettings([](AppSettings& settings) {
        settings.scheduleTasks.push_back(ScheduleTask{});
        settings.processRules.push_back(rule("builder"));
        // Every control each pane can show, shown.
        settings.policy.sailingEnabled = true;
        // Goes with the third stop of the heat pane, "Pause above".
        settings.policy.heatProtectionEnabled = true;
        // Goes with the stop "When the battery is below" on the power pane.
        settings.lowPowerAuto = LowPowerAutomation::belowThreshold;
    });
    struct Case {
        SettingsPane pane;
        /// The stops from the sidebar on, each by the label it is seen by.
        std::vector<std::string> stops;
    };
    const std::vector<Case> cases{
        {SettingsPane::general,
         {"General", "Launch at login", "Show Dock icon", "Classic", "Icon only", "Number inside", "Power",
          "Thermal", "Dashboard", "Percentage", "Numbers", "Monochrome", "Show raw gauge percentage",
          "Power path", "Top apps", "Show notifications", "Warn when the battery is low", "Warning level"}},
        {SettingsPane::charging,
         {"Charge Limit", "Limit charging", "Charge limit", "60%", "70%", "80%", "85%", "90%", "100%",
          "Drift before recharging", "Resume charging at", "Hold at 100% for", "Re-apply now",
          "Hand control back to macOS"}},
        {SettingsPane::heat, {"Heat Pause", "Pause charging when hot", "Pause above"}},
        {SettingsPane::discharge,
         {"Discharge", "Never go below", "Allow discharging below the floor", "Stop before sleep"}},
        {SettingsPane::calibration, {"Calibration", "Start calibration"}},
        {SettingsPane::schedule,
         {"Schedule", "Enabled, task 1", "Time, task 1", "Action, task 1", "Percentage, task 1",
          "Delete, task 1", "Sunday, task 1", "Monday, task 1", "Tuesday, task 1", "Wednesday, task 1",
          "Thursday, task 1", "Friday, task 1", "Saturday, task 1", "Add task"}},
        {SettingsPane::power,
         {"Power & Sleep", "Low Power Mode", "Turn on automatically", "When the battery is below",
          "Keep the Mac awake while charging", "Keep the display awake", "Disable sleep completely"}},
        {SettingsPane::energy,
         {"Energy Rules", "Enabled, builder", "Delete, builder", "Limit, builder", "When, builder",
          "Process name"}},
        {SettingsPane::helper, {"Helper", "Reinstall…", "Refresh", "Copy diagnostics"}},
        {SettingsPane::about, {"About", "Show Welcome Tour", "Check for updates automatically"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(rawValue(test.pane));
        SettingsWindow& window = open(test.pane);
        walk.expectRound(test.stops);
        closeWindow(window);
    }
}

// Compares three pictures of one cell: at rest, after Tab, and after a click elsewhere. The focus
// has to stay on the cell throughout while the ring comes and goes, so having the focus and
// showing the ring are checked apart.
TEST_F(SettingsWindowOnDisplay, AClickThatMovesNoFocusTakesTheRingOffTheControlTabReached) {
    struct Case {
        const char* name;
        /// Where the click lands: nothing there takes the focus by a click.
        std::function<QWidget&(GeneralPane&, SettingsWindow&)> target;
    };
    const std::vector<Case> cases{
        {"a switch", [](GeneralPane& pane, SettingsWindow&) -> QWidget& { return pane.rawGauge().toggle(); }},
        {"the pane's title",
         [](GeneralPane&, SettingsWindow& w) -> QWidget& { return w.view().detailTitle(); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        SettingsWindow& window = open(SettingsPane::general);
        GeneralPane& general = pane<GeneralPane>(window);
        // A style that is not the stored one: a ring on it reads as its being chosen.
        MenuBarStyleCell& cell = *general.stylePicker().cells().at(1);
        ASSERT_FALSE(cell.isSelected());
        // Scrolled into sight before the first picture, since a grab takes whatever is on the
        // screen at the cell's place.
        window.view().detailScroll().ensureWidgetVisible(&cell);
        rest(150);
        // The picture without a ring, taken before Tab gets here. Both later pictures are held
        // against it.
        const QImage resting = onScreen(cell);

        ASSERT_TRUE(walk.tabTo(cell)) << "Tab never reached the cell";
        rest(150);
        // Checked in two ways: what `KeyboardFocus` reports, and what was really painted on the
        // screen.
        ASSERT_TRUE(KeyboardFocus::shown(cell));
        ASSERT_TRUE(ringBetween(onScreen(cell), resting)) << "no ring after Tab";

        QWidget& target = test.target(general, window);
        clickOn(target);
        rest(300);
        EXPECT_EQ(QApplication::focusWidget(), &cell) << "the click moved the focus";
        EXPECT_FALSE(KeyboardFocus::shown(cell));
        EXPECT_FALSE(ringBetween(onScreen(cell), resting)) << "the ring stayed after the click";
        // Neither Tab nor the click may have chosen the style; that would also alter how the cell
        // looks.
        EXPECT_FALSE(cell.isSelected());

        // The keyboard brings it back at the next stop.
        press(XInput::tab);
        ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() != &cell; })) << "Tab left the focus";
        QWidget* next = QApplication::focusWidget();
        // The wait above also ends when no widget has the focus, so null is ruled out before the
        // ring is asked for.
        ASSERT_NE(next, nullptr);
        EXPECT_TRUE(KeyboardFocus::shown(*next)) << "no ring after Tab again";
        closeWindow(window);
    }
}

// Starts from a stored limit of 80 and presses the four arrows in turn, checking the saved setting
// after each one.
TEST_F(SettingsWindowOnDisplay, ArrowsOnTheChargingPanesSliderStepTheSavedLimit) {
    changeSettings([](AppSettings& settings) {
        settings.policy.limitEnabled = true;
        settings.policy.upperLimit = 80;
    });
    SettingsWindow& window = open(SettingsPane::charging);
    LimitSlider& slider = pane<ChargingPane>(window).slider();
    ASSERT_TRUE(walk.tabTo(slider)) << "Tab never reached the slider";
    // Reads the setting anew at each call, so the wait below sees the value change once the
    // slider's step has been saved.
    const auto saved = [this] { return model().settings.get().policy.upperLimit; };
    struct Step {
        unsigned key;
        int limit;
    };
    // A step of five each way, and the focus stays where it is.
    for (const Step step : {Step{XInput::arrowRight, 85}, Step{XInput::arrowUp, 90},
                            Step{XInput::arrowLeft, 85}, Step{XInput::arrowDown, 80}}) {
        // The steps build on one another, 80 to 85, 90, 85 and back to 80, so each is waited for
        // before the next key is sent. A changed order of keys needs new limits beside them.
        press(step.key);
        EXPECT_TRUE(waitFor([&] { return saved() == step.limit; }, 10000)) << "the limit is " << saved();
        EXPECT_EQ(QApplication::focusWidget(), &slider);
    }
}

}  // namespace
}  // namespace halvex::test
