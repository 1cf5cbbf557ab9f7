// What a screen reader hears of the dashboard's menus and outcomes: a menu and the entry
// the keys are on, an outcome told as it happens and kept until it is read, the keys kept
// where the user works, and no word a reader must hear out before the one that matters.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Halvex/Processes/ProcessQuitter.h"
#include "HalvexUI/Energy/ActionPill.h"
#include "HalvexUI/Energy/ProcessDetails.h"
#include "HalvexUI/Onboarding/TourButton.h"
#include "HalvexUI/Popover/ActionsPane.h"
#include "HalvexUI/Popover/HomeTitleBar.h"
#include "HalvexUI/Popover/PillMenuButton.h"
#include "HalvexUI/Popover/PopoverHome.h"
#include "HalvexUI/Popover/StatsRow.h"
#include "HalvexUI/Settings/ActiveLimitRow.h"
#include "HalvexUI/Settings/EnergyRulesPane.h"
#include "HalvexUI/Settings/RuleRow.h"
#include "HalvexUI/Settings/SchedulePane.h"
#include "HalvexUI/Views/ActionRow.h"
#include "HalvexUI/Views/Announcement.h"
#include "HalvexUI/Views/ToggleSwitch.h"
#include "ScreenReaderFixture.h"
#include "Support/RecordingProcessSignals.h"

namespace halvex::test {
namespace {

using Event = AccessibilityClient::Event;

class OutcomesHeard : public ScreenReader {
protected:
    ActionsPane& actionsPane() {
        auto* pane = qobject_cast<ActionsPane*>(openPopover(PopoverRoute::actions).view().subPane().screen());
        EXPECT_NE(pane, nullptr);
        return *pane;
    }
    /// The name and description changes among `events`, each with the name its object has now.
    std::vector<std::string> renamings(const std::vector<Event>& events) {
        std::vector<std::string> heard;
        for (const Event& event : events) {
            if (event.kind != "PropertyChange" ||
                (event.detail != "accessible-name" && event.detail != "accessible-description"))
                continue;
            const Heard object = hear(Node{event.bus, event.path});
            if (object.role == "notification") continue;
            heard.push_back(event.detail + " of " + object.role + " \"" + object.name + '"');
        }
        return heard;
    }
};

TEST_F(OutcomesHeard, AMenuIsReadAsAMenuWithTheEntryTheKeysAreOn) {
    hardware->engineSide.setReadingPercentage(65);
    publishReading(reading(65, true, true));
    struct Opener {
        const char* name;
        /// Shows the screen; the button that opens the menu.
        std::function<QAbstractButton&()> show;
        /// The entry the keys come to, then the one Down takes them to.
        std::string first;
        std::string second;
    };
    ActionsPane* actions = nullptr;
    const std::vector<Opener> openers{
        {"Start full charge",
         [&]() -> QAbstractButton& {
             actions = &actionsPane();
             return actions->durationMenu();
         },
         "Hold for 1h", "Hold for 2h"},
        // At 65 % the targets from 60 % down can be chosen.
        {"Start discharge", [&]() -> QAbstractButton& { return actions->targetMenu(); }, "To 60%", "To 50%"},
        {"Menu",
         [&]() -> QAbstractButton& {
             closePopover();
             PopoverWindow& popover = openPopover(PopoverRoute::home);
             return *popover.view().home().titleBar().findChild<MenuButton*>();
         },
         // Without the update key of a bundle, its check is not offered: Down passes it by.
         "Settings\u2026", "Quit Halvex"},
    };
    for (const Opener& opener : openers) {
        SCOPED_TRACE(opener.name);
        QAbstractButton& button = opener.show();
        ASSERT_TRUE(reach(button));
        forgetEvents();
        press(' ');
        ASSERT_TRUE(waitFor([&] {
            return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr;
        })) << "Space opened no menu";
        // Some menus are made for each opening and go as they close.
        const QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Qt gives the menu a role that readers leave unsaid: the menu is told, once.
        const std::string name = opener.name;
        EXPECT_EQ(told(), name == "Menu" ? name : name + " menu");
        const auto item = overBus([&] { return client->lastFocused(*root); });
        ASSERT_TRUE(item) << "the keys were heard nowhere";
        const Heard entry = hear(*item);
        EXPECT_EQ(entry.role, "menu item");
        EXPECT_EQ(entry.name, opener.first);
        const auto parent = overBus([&] { return client->parent(*item); });
        ASSERT_TRUE(parent);
        const Heard heardMenu = hear(*parent);
        EXPECT_EQ(heardMenu.role, "popup menu");
        EXPECT_EQ(heardMenu.name, opener.name) << "the menu does not say whose it is";
        // A reader that cannot find the menu among the application's children takes it for
        // one that has gone.
        const auto tree = overBus([&] { return client->showingTree(*root); });
        EXPECT_TRUE(std::any_of(tree.begin(), tree.end(), [&](const Node& node) {
            return node.path == parent->path;
        })) << "the menu is not in the application's tree";
        press(XInput::arrowDown);
        EXPECT_TRUE(keysHeardOn(opener.second));
        press(XInput::escape);
        EXPECT_TRUE(waitFor([&] { return !menu || !menu->isVisible(); }));
        EXPECT_TRUE(keysHeardOn(opener.name)) << "Escape did not bring the keys back to the button";
    }
    closePopover();
}

TEST_F(OutcomesHeard, AQuitFromARowIsToldAndTheKeysStayInTheList) {
    RecordingProcessSignals signals(energy->table());
    ProcessQuitter quitter(energy->table(), signals, energy->applications(),
                           std::make_shared<ManualSleeper>(clock));
    EnergyScript script(*energy, clock, [this] { settle(); });
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* pane = new EnergyPane({model(),
                                 energy->monitor(),
                                 model().throttler(),
                                 quitter,
                                 energy->table(),
                                 energy->applications(),
                                 16384,
                                 {}});
    layout->addWidget(pane);
    window.resize(420, 700);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(waitFor([&] { return window.isActiveWindow(); }));
    // The compiler, the Editor with a helper, and the browser, listed in that order.
    script.listEditorBuildAndBrowser();
    script.addProcess(101, "Editor Helper", 10, 100);
    script.sample({{100, 0.5}, {101, 0.1}, {200, 1.0}, {300, 0.3}});
    ASSERT_TRUE(waitFor([&] { return pane->rows().size() == 3; }));
    std::vector<Pid> running{100, 101, 200, 300};
    struct Quit {
        const char* name;
        Pid pid;
        std::vector<Pid> ends;
        std::string told;
        /// Where the keys go as its row goes.
        std::string keysOn;
    };
    const std::vector<Quit> quits{
        // An app with its helper, amid the list: the keys go on to the row after it.
        {"Quit all 2 of the Editor", 100, {100, 101}, "Editor quit", "browser"},
        // The last row: the keys go back to the one before.
        {"Quit of the browser", 300, {300}, "browser quit", "compiler"},
    };
    for (const Quit& quit : quits) {
        SCOPED_TRACE(quit.name);
        pane->toggle(quit.pid);
        finishRows();
        ProcessRow& row = *pane->row(quit.pid);
        ASSERT_TRUE(reach(*row.details().quitButton()));
        forgetEvents();
        press(' ');
        EXPECT_EQ(told(), quit.told) << "the quit was not heard";
        // The process ends, and the next sample lists it no more.
        for (const Pid pid : quit.ends) {
            script.removeProcess(pid);
            std::erase(running, pid);
        }
        std::map<Pid, double> used;
        for (const Pid pid : running) used[pid] = 0.2;
        script.sample(used);
        ASSERT_TRUE(waitFor([&] { return pane->row(quit.pid) == nullptr; })) << "the row did not go";
        EXPECT_TRUE(keysHeardOn(quit.keysOn));
        EXPECT_TRUE(window.isAncestorOf(QApplication::focusWidget()));
    }
}

TEST_F(OutcomesHeard, ASessionThatEndsIsTold) {
    hardware->engineSide.setReadingPercentage(65);
    publishReading(reading(65, true, true));
    ActionsPane& pane = actionsPane();
    ASSERT_TRUE(reach(pane.targetMenu()));
    forgetEvents();
    pane.targetItem(3).trigger();
    EXPECT_EQ(told(), "Discharging to 50%");
    ASSERT_TRUE(keysHeardOn("Stop"));
    press(' ');
    EXPECT_EQ(told(), "Discharge finished: Stopped") << "the discharge's end was not heard";
    EXPECT_TRUE(keysHeardOn("Start discharge"));
    closePopover();
}

// A page or a row built afresh sets every text of its controls; a reader that heard of each
// would have to hear them out before the outcome.
TEST_F(OutcomesHeard, ATurnOrAnAdditionTellsOnlyTheNamesThatChanged) {
    controller->openSetup(true);
    SetupWindow& setup = *controller->setupWindow();
    ASSERT_TRUE(waitFor([&] { return setup.isActiveWindow(); }));
    QAbstractButton& next = setup.onboarding().tour()->mainButton();
    ASSERT_TRUE(reach(next));
    rest(300);
    QTimer::singleShot(300, &next, [&next] { next.click(); });
    auto events = overBus([&] { return client->eventsOver(*root, 3); });
    // Only the dots say another step.
    EXPECT_EQ(renamings(events), std::vector<std::string>{"accessible-name of label \"Step 2 of 4\""});
    closeWindow(setup);

    SchedulePane& schedule = settingsPane<SchedulePane>(SettingsPane::schedule);
    for (int task = 1; task <= 2; ++task) {
        SCOPED_TRACE(task);
        ASSERT_TRUE(reach(schedule.addButton()));
        rest(300);
        QTimer::singleShot(300, &schedule, [&schedule] { schedule.addButton().click(); });
        events = overBus([&] { return client->eventsOver(*root, 3); });
        EXPECT_EQ(renamings(events), std::vector<std::string>{});
    }
    closeSettings();
}

TEST_F(OutcomesHeard, AnActionRowsDetailIsItsControlsDescriptionAndIsReviewedWithItsTitle) {
    hardware->engineSide.setReadingPercentage(65);
    publishReading(reading(65, true, true));
    ActionsPane& pane = actionsPane();
    struct Row {
        std::function<QWidget&()> control;
        std::string title;
        std::string detail;
    };
    const std::vector<Row> rows{
        {[&]() -> QWidget& { return pane.durationMenu(); }, "Full charge", "Charge to 100% once"},
        {[&]() -> QWidget& { return pane.targetMenu(); }, "Discharge", "Run on battery while plugged in"},
        {[&]() -> QWidget& { return pane.calibrateButton(); }, "Calibrate",
         "Full cycle to re-train the gauge"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        const auto node = reach(row.control());
        ASSERT_TRUE(node);
        const auto reading = overBus([&] { return client->read(*node); });
        ASSERT_TRUE(reading);
        EXPECT_EQ(reading->description, row.detail);
    }
    // A review of the screen reads the title with its detail.
    const auto reviewed = overBus([&] {
        std::vector<std::string> names;
        for (const Node& node : client->reviewedTree(*root))
            names.push_back(client->nameOf(node).value_or(""));
        return names;
    });
    for (const Row& row : rows) {
        const std::string whole = row.title + ", " + row.detail;
        EXPECT_NE(std::find(reviewed.begin(), reviewed.end(), whole), reviewed.end())
            << whole << " is not reviewed";
    }
    // Without the helper the discharge says why it cannot start.
    hardware->engineSide.setHelperAvailable(false);
    tickOnce();
    ASSERT_TRUE(waitFor([&] { return !pane.targetMenu().isEnabled(); }));
    EXPECT_TRUE(eventually([&] {
        const auto node = overBus([&] {
            std::optional<Node> found;
            for (const Node& candidate : client->wholeTree(*root))
                if (client->nameOf(candidate) == "Start discharge") found = candidate;
            return found;
        });
        const auto reading = node ? overBus([&] { return client->read(*node); }) : std::nullopt;
        return reading && reading->description == "Needs the helper";
    })) << "the disabled discharge does not say why";
    closePopover();
}

TEST_F(OutcomesHeard, AReviewOfTheHomeReadsEachFigureWithItsLabel) {
    PopoverWindow& popover = openPopover(PopoverRoute::home);
    const StatsRow& stats = popover.view().home().stats();
    std::vector<std::string> figures;
    for (int cell = 0; cell < 4; ++cell)
        figures.push_back((stats.value(cell) + QLatin1Char(' ') + stats.label(cell)).toStdString());
    const auto reviewed = overBus([&] {
        std::vector<std::string> names;
        for (const Node& node : client->reviewedTree(*root))
            names.push_back(client->nameOf(node).value_or(""));
        return names;
    });
    for (const std::string& figure : figures)
        EXPECT_NE(std::find(reviewed.begin(), reviewed.end(), figure), reviewed.end())
            << figure << " is not reviewed as one";
    // And the parts are not read a second time, apart from each other.
    for (int cell = 0; cell < 4; ++cell)
        EXPECT_EQ(std::find(reviewed.begin(), reviewed.end(), stats.label(cell).toStdString()),
                  reviewed.end())
            << stats.label(cell).toStdString() << " is reviewed on its own";
    closePopover();
}

TEST_F(OutcomesHeard, TheDashboardIsHeardActiveOncePerOpening) {
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        QTimer::singleShot(300, controller.get(), [this] { controller->show(PopoverRoute::home); });
        const auto events = overBus([&] { return client->eventsOver(*root, 3); });
        ASSERT_TRUE(controller->popover()->isVisible());
        EXPECT_EQ(std::count_if(events.begin(), events.end(),
                                [](const Event& event) { return event.kind == "Activate"; }),
                  1);
        closePopover();
    }
}

TEST_F(OutcomesHeard, TwoOutcomesToldInOneGoAreBothHeard) {
    PopoverWindow& popover = openPopover(PopoverRoute::home);
    forgetEvents();
    Announcement::announce(popover.view(), QStringLiteral("Discharge finished: Stopped"));
    Announcement::announce(popover.view(), QStringLiteral("Limit reached at 80%"));
    EXPECT_EQ(told(), "Discharge finished: Stopped");
    EXPECT_EQ(told(), "Limit reached at 80%");
    closePopover();
}

TEST_F(OutcomesHeard, ARulesControlsAndALimitsRemoveAreNamedForTheirRuleOrProcess) {
    changeSettings([](AppSettings& settings) {
        ProcessRule rule;
        rule.name = "cmake";
        settings.processRules = {rule};
    });
    throttler->publish({EnergyScript::editorPowerCap(false)});
    EnergyRulesPane& pane = settingsPane<EnergyRulesPane>(SettingsPane::energy);
    ASSERT_EQ(pane.rules().size(), 1u);
    ASSERT_TRUE(waitFor([&] { return pane.limits().size() == 1 && pane.limits().front()->removeButton(); }));
    struct Control {
        std::function<QWidget&()> control;
        std::string name;
    };
    const std::vector<Control> controls{
        {[&]() -> QWidget& { return pane.rules().front()->enabledSwitch(); }, "Enabled, cmake"},
        {[&]() -> QWidget& { return pane.rules().front()->removeButton(); }, "Delete, cmake"},
        {[&]() -> QWidget& { return *pane.limits().front()->removeButton(); }, "Remove, Editor"},
    };
    for (const Control& control : controls) {
        const auto node = reach(control.control());
        ASSERT_TRUE(node);
        EXPECT_EQ(hear(*node).name, control.name);
    }
    closeSettings();
}

}  // namespace
}  // namespace halvex::test
