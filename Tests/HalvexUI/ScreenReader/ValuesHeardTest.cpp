// What a sighted user reads is what a screen reader hears: each control with the value it
// shows and with what it acts on, each choice with its state among the others, a list or
// menu opened on its current entry, an alert read whole, and what only shows as a row that
// goes told as it goes.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Halvex/Energy/EnergyFormat.h"
#include "Halvex/History/ChartMetric.h"
#include "HalvexUI/Analytics/AnalyticsPane.h"
#include "HalvexUI/Analytics/RangeMenuButton.h"
#include "HalvexUI/Energy/ProcessRow.h"
#include "HalvexUI/Energy/ProcessRowHeader.h"
#include "HalvexUI/Onboarding/TourButton.h"
#include "HalvexUI/Onboarding/TourPage.h"
#include "HalvexUI/Popover/ActionsPane.h"
#include "HalvexUI/Popover/NavigationList.h"
#include "HalvexUI/Popover/PopoverBanners.h"
#include "HalvexUI/Popover/PopoverHome.h"
#include "HalvexUI/Settings/DischargePane.h"
#include "HalvexUI/Settings/PowerPane.h"
#include "HalvexUI/Settings/SchedulePane.h"
#include "HalvexUI/Settings/ScheduleRow.h"
#include "HalvexUI/Views/AlertLook.h"
#include "HalvexUI/Views/MetricButton.h"
#include "HalvexUI/Views/NavRow.h"
#include "HalvexUI/Views/PillButton.h"
#include "Platform/Qt/QtAlertPresenter.h"
#include "ScreenReaderFixture.h"

namespace halvex::test {
namespace {

class ValuesHeard : public ScreenReader {
protected:
    /// What a reader reads of `node`: its role, name and description.
    AccessibilityClient::Reading read(const Node& node) {
        const auto reading = overBus([&] { return client->read(node); });
        EXPECT_TRUE(reading) << "the object has gone";
        return reading.value_or(AccessibilityClient::Reading{});
    }
    /// The object named `name` that a reader hears the keys come to; none when they never do.
    std::optional<Node> focusHeardOn(const std::string& name) {
        std::optional<Node> found;
        std::string heard;
        eventually([&] {
            const auto node = overBus([&] { return client->lastFocused(*root); });
            if (node) {
                heard = hear(*node).name;
                if (heard == name) found = node;
            }
            return found.has_value();
        });
        if (!found)
            ADD_FAILURE() << "the keys were last heard on \"" << heard << "\", not on \"" << name << '"';
        return found;
    }
    NavRow& homeRow(PopoverRoute route) {
        return openPopover(PopoverRoute::home).view().home().navigation().rowFor(route);
    }
    /// A discharge to 50 % started from the actions screen, which stays open.
    ActionsPane& discharging() {
        hardware->engineSide.setReadingPercentage(65);
        publishReading(reading(65, true, true));
        auto* pane = qobject_cast<ActionsPane*>(openPopover(PopoverRoute::actions).view().subPane().screen());
        EXPECT_NE(pane, nullptr);
        pane->targetItem(3).trigger();
        EXPECT_TRUE(waitFor([&] { return pane->stopButton().isVisible(); })) << "the discharge did not start";
        return *pane;
    }
};

TEST_F(ValuesHeard, EachControlIsHeardWithTheValueItShowsAndWhatItActsOn) {
    struct Control {
        const char* what;
        /// Shows the control; returns it.
        std::function<QWidget&()> show;
        std::string name;
        std::string description;
    };
    const std::vector<Control> controls{
        {"the session row's Stop", [&]() -> QWidget& { return discharging().stopButton(); }, "Stop",
         "Discharging to 50%"},
        {"the home's session banner's Stop",
         [&]() -> QWidget& {
             closePopover();
             PopoverHome& home = openPopover(PopoverRoute::home).view().home();
             return *home.sessionBanner().findChild<PillButton*>();
         },
         "Stop", "Discharging to 50%"},
        {"the home's Actions row while a session runs",
         [&]() -> QWidget& { return homeRow(PopoverRoute::actions); }, "Actions, Running", ""},
        {"the settings' Discharge pane's Stop",
         [&]() -> QWidget& {
             closePopover();
             return settingsPane<DischargePane>(SettingsPane::discharge).stopButton();
         },
         "Stop", "Discharging to 50%"},
        {"the home's Charge limit row",
         [&]() -> QWidget& {
             model().stopActiveSession();
             settle();
             closeSettings();
             return homeRow(PopoverRoute::limit);
         },
         "Charge limit, 80%", ""},
        // Without the helper a new limit cannot be written: the old one stays in force.
        {"the home's Charge limit row with its limit not in force",
         [&]() -> QWidget& {
             closePopover();
             hardware->engineSide.setHelperAvailable(false);
             tickOnce();
             changeSettings([](AppSettings& settings) { settings.policy.upperLimit = 70; });
             return homeRow(PopoverRoute::limit);
         },
         "Charge limit, 70%, not in force", ""},
    };
    for (const Control& control : controls) {
        SCOPED_TRACE(control.what);
        QWidget& widget = control.show();
        if (HasFatalFailure()) return;
        const auto node = reach(widget);
        ASSERT_TRUE(node);
        const AccessibilityClient::Reading heard = read(*node);
        EXPECT_EQ(heard.role, pushButton);
        EXPECT_EQ(heard.name, control.name);
        EXPECT_EQ(heard.description, control.description);
        // A review of the screen reads the name as the keys hear it.
        const auto reviewed = overBus([&] {
            std::vector<std::string> names;
            for (const Node& shown : client->reviewedTree(*root))
                names.push_back(client->nameOf(shown).value_or(""));
            return names;
        });
        EXPECT_NE(std::find(reviewed.begin(), reviewed.end(), control.name), reviewed.end())
            << control.name << " is not reviewed";
    }
    closePopover();
}

// An app's row adds up its helpers: its figures are heard each with what it counts.
TEST_F(ValuesHeard, AGroupedEnergyRowSaysWhatEachFigureCounts) {
    auto* screen = qobject_cast<EnergyPane*>(openPopover(PopoverRoute::energy).view().subPane().screen());
    ASSERT_NE(screen, nullptr);
    EnergyPane& pane = *screen;
    EnergyScript script(*energy, clock, [this] { settle(); });
    script.listEditorBuildAndBrowser();
    script.addProcess(101, "Editor Helper", 10, 100);
    // A process is listed from its second sample on, the first being its baseline.
    for (int round = 0; round < 2; ++round) script.sample({{100, 0.5}, {101, 0.1}, {200, 1.0}, {300, 0.3}});
    ASSERT_TRUE(waitFor([&] { return pane.row(100) && pane.row(100)->input().process.processCount == 2; }))
        << "the Editor's row did not add its helper up";
    const auto node = reach(pane.row(100)->header());
    ASSERT_TRUE(node);
    const std::string description = read(*node).description;
    const ProcessUsage& editor = pane.row(100)->input().process;
    const std::string figures = EnergyFormat::percent(editor.cpuPercent) + " CPU, " +
                                EnergyFormat::memory(editor.memoryMB) + ", 2 processes, ";
    EXPECT_EQ(description.substr(0, figures.size()), figures) << description;
    closePopover();
}

TEST_F(ValuesHeard, TheChartsMetricsAreOneGroupOfChoicesAndItsRangeMenuOpensOnTheRangeShown) {
    auto* pane = qobject_cast<AnalyticsPane*>(openPopover(PopoverRoute::analytics).view().subPane().screen());
    ASSERT_NE(pane, nullptr);
    std::optional<std::string> group;
    for (const ChartMetric metric : allChartMetrics) {
        MetricButton& button = pane->metricButton(metric);
        const std::string name = button.text().toStdString();
        SCOPED_TRACE(name);
        const auto node = reach(button);
        ASSERT_TRUE(node);
        const Heard heard = hear(*node);
        EXPECT_EQ(heard.role, radioButton);
        EXPECT_EQ(heard.name, name);
        EXPECT_EQ(heard.in(State::checked), metric == ChartMetric::charge);
        const auto parent = overBus([&] { return client->parent(*node); });
        ASSERT_TRUE(parent);
        if (!group) group = parent->path;
        EXPECT_EQ(parent->path, *group) << "the metrics are not in one group";
        const Heard holder = hear(*parent);
        EXPECT_EQ(holder.role, "panel");
        EXPECT_EQ(holder.name, "Chart");
    }

    RangeMenuButton& range = pane->rangeMenu();
    ASSERT_EQ(range.text(), QStringLiteral("12H"));
    ASSERT_TRUE(reach(range));
    press(' ');
    ASSERT_TRUE(waitFor([&] { return range.menu().isVisible(); })) << "Space opened no menu";
    const auto entry = overBus([&] { return client->lastFocused(*root); });
    ASSERT_TRUE(entry) << "the keys were heard nowhere";
    const Heard heard = hear(*entry);
    EXPECT_EQ(heard.role, "menu item");
    EXPECT_EQ(heard.name, "12H") << "the menu did not open on the range shown";
    EXPECT_TRUE(heard.in(State::checked)) << "the range shown is not marked as the chosen one";
    press(XInput::arrowUp);
    const auto other = focusHeardOn("3H");
    ASSERT_TRUE(other);
    EXPECT_FALSE(in(*other, State::checked));
    press(XInput::escape);
    EXPECT_TRUE(waitFor([&] { return !range.menu().isVisible(); }));
    closePopover();
}

TEST_F(ValuesHeard, ADropDownOpensOnItsCurrentEntry) {
    QComboBox& list = settingsPane<PowerPane>(SettingsPane::power).automation();
    ASSERT_TRUE(reach(list));
    const std::string current = list.currentText().toStdString();
    forgetEvents();
    press(' ');
    ASSERT_TRUE(waitFor([&] { return list.view()->isVisible(); })) << "Space did not open the list";
    const auto entry = focusHeardOn(current);
    ASSERT_TRUE(entry) << "the list opened without its current entry";
    const Heard heard = hear(*entry);
    EXPECT_EQ(heard.role, "list item");
    EXPECT_TRUE(heard.in(State::selected));
    press(XInput::escape);
    EXPECT_TRUE(waitFor([&] { return !list.view()->isVisible(); }));
    closeSettings();
}

// A label is read by its name, which a reader cuts at a line break.
TEST_F(ValuesHeard, AnAlertOfSeveralParagraphsIsHeardWhole) {
    alerts->holdAnswers = true;
    model().promptForBackgroundApproval();
    ASSERT_FALSE(alerts->shown.empty());
    const Alert alert = alerts->shown.back();
    ASSERT_NE(alert.informativeText.find("\n\n"), std::string::npos) << "the alert is of one paragraph";
    QtAlertPresenter presenter(alertLook());
    presenter.present(alert, {});
    ASSERT_EQ(presenter.openBoxes().size(), 1u);
    QMessageBox& box = *presenter.openBoxes().front();
    ASSERT_TRUE(waitFor([&] { return box.isActiveWindow(); })) << "the alert never took the keyboard";
    const auto names = overBus([&] {
        std::vector<std::string> heard;
        for (const Node& node : client->showingTree(*root))
            heard.push_back(client->nameOf(node).value_or(""));
        return heard;
    });
    const std::string whole = QString::fromStdString(alert.informativeText).simplified().toStdString();
    for (const std::string& text : {alert.message, whole})
        EXPECT_NE(std::find(names.begin(), names.end(), text), names.end()) << text << " is not heard";
    for (const std::string& name : names) EXPECT_EQ(name.find('\n'), std::string::npos) << name;
}

TEST_F(ValuesHeard, ADeletedTaskIsToldAndTheKeysGoToAddTask) {
    SchedulePane& pane = settingsPane<SchedulePane>(SettingsPane::schedule);
    for (int task = 0; task < 2; ++task) {
        ASSERT_TRUE(reach(pane.addButton()));
        press(' ');
    }
    ASSERT_TRUE(waitFor([&] { return pane.rows().size() == 2; }));
    ASSERT_TRUE(reach(pane.rows().front()->removeButton()));
    forgetEvents();
    press(' ');
    ASSERT_TRUE(waitFor([&] { return pane.rows().size() == 1; })) << "Space deleted no task";
    EXPECT_EQ(told(), "Task 1 deleted");
    EXPECT_EQ(told(1), std::nullopt) << "told more than once";
    EXPECT_TRUE(keysHeardOn("Add task"));
    closeSettings();
}

// A value that changes while the keys are on its row is heard: Qt tells a new name without it.
TEST_F(ValuesHeard, AHomeRowsValueThatChangesUnderTheKeysIsHeard) {
    NavRow& row = homeRow(PopoverRoute::limit);
    const auto node = reach(row);
    ASSERT_TRUE(node);
    forgetEvents();
    changeSettings([](AppSettings& settings) { settings.policy.upperLimit = 85; });
    EXPECT_EQ(told(), "Charge limit, 85%");
    EXPECT_EQ(hear(*node).name, "Charge limit, 85%");
    // Away from the keys, a change is read where the reader comes to it, not told.
    ASSERT_TRUE(reach(homeRow(PopoverRoute::actions)));
    forgetEvents();
    changeSettings([](AppSettings& settings) { settings.policy.upperLimit = 90; });
    EXPECT_EQ(told(3), std::nullopt);
    closePopover();
}

// The last turn renames the button the keys are on, which Qt tells without the new name.
TEST_F(ValuesHeard, TheTourButtonRenamedAtItsLastTurnIsHeardByItsNewName) {
    controller->openSetup(true);
    SetupWindow& window = *controller->setupWindow();
    ASSERT_TRUE(waitFor([&] { return window.isActiveWindow(); })) << "the tour never took the keyboard";
    OnboardingTour& tour = *window.onboarding().tour();
    tour.showPage(OnboardingTour::Page::actions);
    rest(300);
    TourButton& main = tour.mainButton();
    const auto node = reach(main);
    ASSERT_TRUE(node);
    forgetEvents();
    press(XInput::enter);
    ASSERT_TRUE(waitFor([&] { return main.text() != QStringLiteral("Continue"); })) << "Return did not turn";
    const std::string renamed = main.text().toStdString();
    // The page and the button's new name in one go: a second notification would cut the first.
    EXPECT_EQ(told(), tour.pageView().title().toStdString() + ". Step 4 of 4. " + renamed + " button");
    EXPECT_EQ(told(1), std::nullopt) << "told more than once";
    // The reader stays on the very button, which reads by its new name.
    EXPECT_EQ(QApplication::focusWidget(), &main);
    EXPECT_EQ(hear(*node).name, renamed);
    closeWindow(window);
}

}  // namespace
}  // namespace halvex::test
