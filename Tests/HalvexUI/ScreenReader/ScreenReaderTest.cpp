// The controls as a screen reader meets them: the application's tree read over the
// accessibility bus (AT-SPI) of this run's session bus, the keys from the X server. Each
// adjustable carries its number and announces its change, each switch its checked state,
// each choice whether it is the chosen one, each opener whether what it opens is open.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "ApplicationOnDesktop.h"
#include "Halvex/Energy/Confirmation.h"
#include "Halvex/Processes/ThrottleError.h"
#include "HalvexUI/Energy/ActionPill.h"
#include "HalvexUI/Energy/EnergyPane.h"
#include "HalvexUI/Energy/LimitEditor.h"
#include "HalvexUI/Energy/ProcessRow.h"
#include "HalvexUI/Energy/ProcessRowHeader.h"
#include "HalvexUI/Energy/QuickQuitButton.h"
#include "HalvexUI/Energy/RowExpansion.h"
#include "HalvexUI/Energy/StepSlider.h"
#include "HalvexUI/MenuBar/MenuBarStyleCell.h"
#include "HalvexUI/MenuBar/MenuBarStylePicker.h"
#include "HalvexUI/Onboarding/OnboardingTour.h"
#include "HalvexUI/Onboarding/OnboardingView.h"
#include "HalvexUI/Onboarding/TourButton.h"
#include "HalvexUI/Popover/ActionsPane.h"
#include "HalvexUI/Popover/BackButton.h"
#include "HalvexUI/Popover/CompactToggle.h"
#include "HalvexUI/Popover/LimitPane.h"
#include "HalvexUI/Popover/PillMenuButton.h"
#include "HalvexUI/Popover/PopoverView.h"
#include "HalvexUI/Popover/PopoverWindow.h"
#include "HalvexUI/Popover/SubPane.h"
#include "HalvexUI/Popover/SubPaneHeader.h"
#include "HalvexUI/Settings/AboutPane.h"
#include "HalvexUI/Settings/ChargingPane.h"
#include "HalvexUI/Settings/EnergyRulesPane.h"
#include "HalvexUI/Settings/FormRows.h"
#include "HalvexUI/Settings/GeneralPane.h"
#include "HalvexUI/Settings/HelperPane.h"
#include "HalvexUI/Settings/PowerPane.h"
#include "HalvexUI/Settings/SchedulePane.h"
#include "HalvexUI/Settings/SettingsView.h"
#include "HalvexUI/Settings/StepperRow.h"
#include "HalvexUI/StatusItem/StatusItemController.h"
#include "HalvexUI/Views/KeyboardFocus.h"
#include "HalvexUI/Views/LimitSlider.h"
#include "HalvexUI/Views/PresetBar.h"
#include "HalvexUI/Views/SailingRangeBar.h"
#include "HalvexUI/Views/Stepper.h"
#include "HalvexUI/Views/ToggleSwitch.h"
#include "HalvexUI/Windows/SettingsWindow.h"
#include "HalvexUI/Windows/SetupWindow.h"
#include "Platform/Qt/AccessibilityBusStates.h"
#include "ScreenReaderFixture.h"
#include "ScreenReaderOfRun.h"
#include "Support/AccessibilityClient.h"
#include "Support/App/EnergyScript.h"
#include "Support/App/ScriptedUpdater.h"
#include "Support/CapturedOutput.h"
#include "Support/PrivateSessionBus.h"

namespace halvex::test {
namespace {

TEST_F(ScreenReader, EachAdjustableCarriesItsNumberAndAnnouncesTheChangeAnArrowKeyMakes) {
    struct Adjustable {
        const char* name;
        std::function<QWidget&()> control;
        AccessibilityClient::Value before;
        unsigned key;
        double after;
    };
    struct Screen {
        const char* name;
        std::function<void()> open;
        /// In the order they are stepped: each step is saved before the next is read.
        std::vector<Adjustable> adjustables;
        std::function<void()> close;
    };
    LimitPane* popoverPane = nullptr;
    ChargingPane* chargingPane = nullptr;
    EnergyPane* energyPane = nullptr;
    const std::vector<Screen> screens{
        {"the dashboard's charge limit",
         [&] { popoverPane = &limitPane(); },
         {{"Charge limit",
           [&]() -> QWidget& { return popoverPane->slider(); },
           {80, 20, 100, 5},
           XInput::arrowRight,
           85},
          // Below the upper limit, now 85.
          {"Drift range",
           [&]() -> QWidget& { return popoverPane->rangeBar(); },
           {70, 20, 84, 1},
           XInput::arrowRight,
           71}},
         [&] { closePopover(); }},
        {"the settings' charging pane",
         [&] { chargingPane = &settingsPane<ChargingPane>(SettingsPane::charging); },
         {{"Charge limit",
           [&]() -> QWidget& { return chargingPane->slider(); },
           {85, 20, 100, 5},
           XInput::arrowLeft,
           80},
          {"Resume charging at",
           [&]() -> QWidget& { return chargingPane->resumeAt().stepper(); },
           {71, 20, 79, 1},
           XInput::arrowUp,
           72},
          {"Hold at 100% for",
           [&]() -> QWidget& { return chargingPane->holdFor().stepper(); },
           {60, 15, 480, 15},
           XInput::arrowUp,
           75}},
         [&] { closeSettings(); }},
        {"the energy screen's limit editor, read in watts",
         [&] { energyPane = &energyScreen(true); },
         {{"Power cap amount",
           [&]() -> QWidget& { return *energyPane->row(100)->editor().slider(); },
           // The next step up from 1.5 W is 2 W.
           {1.5, 0.1, 12, 0.5},
           XInput::arrowRight,
           2}},
         [&] { closePopover(); }},
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        screen.open();
        for (const Adjustable& adjustable : screen.adjustables) {
            SCOPED_TRACE(adjustable.name);
            const auto node = reach(adjustable.control());
            ASSERT_TRUE(node);
            const Heard heard = hear(*node, true);
            EXPECT_EQ(heard.role, slider);
            EXPECT_EQ(heard.name, adjustable.name);
            ASSERT_TRUE(heard.value) << "it carries no value";
            EXPECT_NEAR(heard.value->current, adjustable.before.current, 1e-9);
            EXPECT_NEAR(heard.value->minimum, adjustable.before.minimum, 1e-9);
            EXPECT_NEAR(heard.value->maximum, adjustable.before.maximum, 1e-9);
            EXPECT_NEAR(heard.value->step, adjustable.before.step, 1e-9);

            forgetEvents();
            press(adjustable.key);
            EXPECT_TRUE(announced(*node, "PropertyChange", "accessible-value"))
                << "the change was not announced";
            const auto after = valueOf(*node);
            ASSERT_TRUE(after);
            EXPECT_NEAR(after->current, adjustable.after, 1e-9);
        }
        screen.close();
    }
}

TEST_F(ScreenReader, SpaceTurnsASwitchAndItsCheckedStateIsAnnounced) {
    struct Switch {
        const char* name;
        std::function<ToggleSwitch&()> control;
        bool before;
    };
    struct Screen {
        const char* name;
        std::function<void()> open;
        std::vector<Switch> switches;
        std::function<void()> close;
    };
    LimitPane* popoverPane = nullptr;
    ChargingPane* chargingPane = nullptr;
    EnergyPane* energyPane = nullptr;
    const std::vector<Screen> screens{
        {"the dashboard's charge limit",
         [&] { popoverPane = &limitPane(); },
         {{"Limit charging", [&]() -> ToggleSwitch& { return popoverPane->limitSwitch(); }, true},
          {"Drift", [&]() -> ToggleSwitch& { return popoverPane->driftToggle().toggle(); }, true}},
         [&] { closePopover(); }},
        // Both were turned off on the dashboard.
        {"the settings' charging pane",
         [&] { chargingPane = &settingsPane<ChargingPane>(SettingsPane::charging); },
         {{"Limit charging", [&]() -> ToggleSwitch& { return chargingPane->limitToggle().toggle(); }, false},
          {"Drift before recharging", [&]() -> ToggleSwitch& { return chargingPane->driftToggle().toggle(); },
           false}},
         [&] { closeSettings(); }},
        {"the energy screen's limit editor",
         [&] { energyPane = &energyScreen(true); },
         {{"Full speed while it's the app in front",
           [&]() -> ToggleSwitch& { return *energyPane->row(100)->editor().findChild<ToggleSwitch*>(); },
           false}},
         [&] { closePopover(); }},
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        screen.open();
        for (const Switch& toggle : screen.switches) {
            SCOPED_TRACE(toggle.name);
            const auto node = reach(toggle.control());
            ASSERT_TRUE(node);
            const Heard heard = hear(*node);
            EXPECT_EQ(heard.role, checkBox);
            EXPECT_EQ(heard.name, toggle.name);
            EXPECT_EQ(heard.in(State::checked), toggle.before);

            forgetEvents();
            press(' ');
            EXPECT_EQ(announced(*node, "StateChanged", "checked"), int(!toggle.before))
                << "the new state was not announced";
            EXPECT_EQ(in(*node, State::checked), !toggle.before);
        }
        screen.close();
    }
}

TEST_F(ScreenReader, TheChosenPresetAndStyleCellAreReadAsCheckedAndTheChangeIsAnnounced) {
    struct Screen {
        const char* name;
        /// Opens the screen; its choices.
        std::function<std::vector<QAbstractButton*>()> open;
        std::string chosen;
        /// The choice Space then makes.
        std::string next;
        std::function<void()> close;
    };
    const auto buttons = [](const PresetBar& bar) {
        return std::vector<QAbstractButton*>(bar.buttons().begin(), bar.buttons().end());
    };
    const std::vector<Screen> screens{
        {"the dashboard's charge limit", [&] { return buttons(limitPane().presets()); }, "80%", "90%",
         [&] { closePopover(); }},
        {"the settings' charging pane",
         [&] { return buttons(settingsPane<ChargingPane>(SettingsPane::charging).presets()); }, "90%", "70%",
         [&] { closeSettings(); }},
        {"the tour's limit page", [&] { return buttons(*tourOnLimitPage().presetBar()); }, "70%", "85%",
         [&] { closeWindow(*controller->setupWindow()); }},
        {"the settings' style picker",
         [&] {
             const auto& cells = settingsPane<GeneralPane>(SettingsPane::general).stylePicker().cells();
             return std::vector<QAbstractButton*>(cells.begin(), cells.end());
         },
         "Classic", "Power", [&] { closeSettings(); }},
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        const std::vector<QAbstractButton*> choices = screen.open();
        ASSERT_FALSE(choices.empty());
        std::vector<Node> nodes;
        QAbstractButton* next = nullptr;
        for (QAbstractButton* choice : choices) {
            const std::string name = choice->text().toStdString();
            if (name == screen.next) next = choice;
            const auto node = reach(*choice);
            ASSERT_TRUE(node);
            const Heard heard = hear(*node);
            // One choice of several: a screen reader speaks a radio button's checked state.
            EXPECT_EQ(heard.role, radioButton) << name;
            EXPECT_EQ(heard.name, name);
            EXPECT_EQ(heard.in(State::checked), name == screen.chosen) << name;
            nodes.push_back(*node);
        }
        ASSERT_NE(next, nullptr);
        const auto reached = reach(*next);
        ASSERT_TRUE(reached);
        forgetEvents();
        press(' ');
        EXPECT_EQ(announced(*reached, "StateChanged", "checked"), 1) << "the choice was not announced";
        for (std::size_t index = 0; index < nodes.size(); ++index) {
            const std::string name = choices[index]->text().toStdString();
            const bool chosen = name == screen.next;
            EXPECT_TRUE(eventually([&] { return in(nodes[index], State::checked) == chosen; }))
                << name << (chosen ? " was not read as checked once chosen" : " was still read as checked");
        }
        screen.close();
    }
}

// A screen reader speaks an entry that comes in selected; the old entry's removal, were it
// told first, it would speak as the user's deletion of a selection.
TEST_F(ScreenReader, ADropDownsNewEntryComesInBeforeTheOldOneGoes) {
    QComboBox& list = settingsPane<PowerPane>(SettingsPane::power).automation();
    const auto node = reach(list);
    ASSERT_TRUE(node);
    for (const unsigned key : {XInput::arrowDown, XInput::arrowUp}) {
        const int before = list.currentIndex();
        forgetEvents();
        press(key);
        ASSERT_TRUE(waitFor([&] { return list.currentIndex() != before; }))
            << "the arrow key chose no other entry";
        const int length = int(list.currentText().size());
        EXPECT_EQ(announced(*node, "TextChanged", "insert"), 0) << "the new entry was not told at the start";
        EXPECT_EQ(announced(*node, "TextChanged", "delete"), length)
            << "the old entry was not told to go from behind the new one";
    }
    closeSettings();
}

// A field that tells of its caret before its first focus is taken by a screen reader for
// where it already is, and the focus that follows is not spoken.
TEST_F(ScreenReader, TheRulesNameFieldTellsOfItsFirstFocusBeforeAnyCaretMove) {
    QLineEdit& field = settingsPane<EnergyRulesPane>(SettingsPane::energy).nameField();
    // The focus goes to the field while the events are being heard.
    QTimer::singleShot(500, &field, [&field] { field.setFocus(Qt::TabFocusReason); });
    const auto events = overBus([&] { return client->eventsOver(*root, 3); });
    ASSERT_TRUE(field.hasFocus());
    const auto focus =
        std::find_if(events.begin(), events.end(), [](const AccessibilityClient::Event& event) {
            return event.kind == "StateChanged" && event.detail == "focused" && event.number == 1;
        });
    ASSERT_NE(focus, events.end()) << "the field never told of its focus";
    EXPECT_EQ(std::find_if(events.begin(), focus,
                           [&](const AccessibilityClient::Event& event) {
                               return event.kind == "TextCaretMoved" && event.path == focus->path;
                           }),
              focus)
        << "the field told of its caret before its focus";
    closeSettings();
}

// Qt tells of the settings' sidebar as a whole as the keys come to it, and again as they
// move in it: a reader says "list" once, and nothing of the row the keys are on.
TEST_F(ScreenReader, TheSettingsSidebarIsHeardAsTheRowTheKeysAreOn) {
    settingsPane<PowerPane>(SettingsPane::power);
    QListWidget& sidebar = controller->settingsWindow()->view().sidebar();
    const auto first = reach(sidebar);
    ASSERT_TRUE(first);
    const Heard heard = hear(*first);
    EXPECT_EQ(heard.role, "list item");
    EXPECT_EQ(heard.name, sidebar.currentItem()->text().toStdString());
    const int before = sidebar.currentRow();
    press(XInput::arrowDown);
    ASSERT_TRUE(waitFor([&] { return sidebar.currentRow() != before; })) << "the arrow key moved to no row";
    const std::string moved = sidebar.currentItem()->text().toStdString();
    EXPECT_TRUE(eventually([&] {
        const auto now = overBus([&] { return client->lastFocused(*root); });
        return now && hear(*now).name == moved;
    })) << "the row "
        << moved << " was never told of as the focus";
    // Read by a reader, the list lays its rows out before the window gives it its width:
    // they, and the focus ring round the current one, must still fit it, with nothing to
    // scroll sideways.
    for (int i = 0; i < sidebar.count(); ++i)
        EXPECT_LE(sidebar.visualItemRect(sidebar.item(i)).right(), sidebar.viewport()->width())
            << sidebar.item(i)->text().toStdString();
    EXPECT_FALSE(sidebar.horizontalScrollBar()->isVisible());
    closeSettings();
}

// The gate keeps what a hidden widget changed until it shows, and forgets it when the widget
// goes: however often a widget hides, changes and shows, it watches for its end once.
TEST_F(ScreenReader, AWidgetThatHidesChangesAndShowsOverAndOverIsWatchedForItsEndOnce) {
    class Watched final : public QLabel {
    public:
        int watchers() const { return receivers(SIGNAL(destroyed(QObject*))); }
    };
    QWidget window;
    auto* label = new Watched;
    label->setParent(&window);
    window.show();
    ASSERT_TRUE(waitFor([&] { return label->isVisible(); }));
    const int before = label->watchers();
    for (int cycle = 0; cycle < 1000; ++cycle) {
        label->hide();
        label->setAccessibleName(QString::number(cycle));
        label->show();
    }
    EXPECT_LE(label->watchers(), before + 1);
}

// A row opened while it is hidden is told open once it shows, as a reader reads it then.
TEST_F(ScreenReader, ARowOpenedWhileItIsHiddenIsToldOpenOnceItShows) {
    EnergyPane& pane = energyScreen(false);
    const auto header = reach(pane.row(200)->header());
    ASSERT_TRUE(header);
    QTimer::singleShot(300, &pane, [&pane] {
        pane.hide();
        pane.toggle(200);
    });
    QTimer::singleShot(900, &pane, [&pane] { pane.show(); });
    const auto events = overBus([&] { return client->eventsOver(*root, 3); });
    ASSERT_TRUE(pane.row(200) && pane.row(200)->input().expanded) << "the row did not open";
    const auto of = [&](const char* detail, int number) {
        return std::find_if(events.begin(), events.end(), [&](const AccessibilityClient::Event& event) {
            return event.path == header->path && event.kind == "StateChanged" && event.detail == detail &&
                   event.number == number;
        });
    };
    const auto shows = of("showing", 1);
    const auto opened = of("expanded", 1);
    ASSERT_NE(opened, events.end()) << "the row's opening was never told";
    ASSERT_NE(shows, events.end()) << "the row never told it shows again";
    EXPECT_LT(shows - events.begin(), opened - events.begin()) << "the row was told open while it was hidden";
}

// A click on the icon opens the dashboard with the keys on its first control, or back on the
// one that had them: a reader hears the window, then that control. A click draws no ring.
TEST_F(ScreenReader, OpenedByAClickTheDashboardIsHeardAsItsWindowThenItsKeysAndDrawsNoRing) {
    PopoverWindow& popover = *controller->popover();
    const QPoint icon = controller->trayIcon()->geometry().center();
    struct Opening {
        const char* keys;
        /// Done with the dashboard before it closes.
        std::function<void()> then;
    };
    const std::vector<Opening> openings{
        {"Menu", [&] { press(XInput::tab); }},
        // Tab drew the ring on the next control, and the dashboard closed by Escape.
        {"All", [] {}},
    };
    for (const Opening& opening : openings) {
        SCOPED_TRACE(opening.keys);
        forgetEvents();
        input->clickAt(icon, XInput::left);
        ASSERT_TRUE(waitFor([&] { return popover.isVisible() && QApplication::focusWidget(); }))
            << "the click did not open the dashboard with the keys in it";
        QWidget& keys = *QApplication::focusWidget();
        EXPECT_EQ(accessibleName(keys), opening.keys);
        EXPECT_FALSE(KeyboardFocus::shown(keys)) << "the click drew the focus ring";
        // In the order heard: the window becomes the active one, then the control takes the keys.
        const auto heard = overBus([&]() -> std::optional<std::pair<Node, Node>> {
            std::optional<Node> window;
            for (auto event = client->nextEvent(eventWait); event; event = client->nextEvent(eventWait)) {
                if (event->bus != root->bus) continue;
                if (event->kind == "Activate") window = Node{event->bus, event->path};
                if (window && event->kind == "StateChanged" && event->detail == "focused" &&
                    event->number == 1)
                    return std::make_pair(*window, Node{event->bus, event->path});
            }
            return std::nullopt;
        });
        ASSERT_TRUE(heard) << "a reader heard no window become active and then a control take the keys";
        EXPECT_EQ(hear(heard->first).name, "Halvex");
        EXPECT_EQ(hear(heard->second).name, opening.keys);
        opening.then();
        press(XInput::escape);
        ASSERT_TRUE(waitFor([&] { return !popover.isVisible(); }));
        // A click just after the dashboard closed counts as the click that closed it.
        rest(400);
    }
}

TEST_F(ScreenReader, AProcessRowAndItsLimitButtonSayWhetherWhatTheyOpenIsOpen) {
    EnergyPane& pane = energyScreen(false);
    ProcessRow& row = *pane.row(200);
    const auto header = reach(row.header());
    ASSERT_TRUE(header);
    EXPECT_EQ(overBus([&] {
                  const auto reading = client->read(*header);
                  return reading ? reading->description : std::string();
              }),
              row.header().liveDescription().toStdString())
        << "the row's figures are not read";
    struct Opener {
        const char* what;
        /// Shows the opener, closed; returns it.
        std::function<QWidget&()> show;
        std::function<bool()> open;
        std::string name;
    };
    const std::vector<Opener> openers{
        {"the row", [&]() -> QWidget& { return row.header(); }, [&] { return row.input().expanded; },
         "compiler"},
        // The limit editor opens under the open row.
        {"the row's Limit",
         [&]() -> QWidget& {
             pane.toggle(200);
             finishRows();
             return *row.details().limitButton();
         },
         [&] { return row.editing(); }, "Limit"},
    };
    for (const Opener& opener : openers) {
        SCOPED_TRACE(opener.what);
        QWidget& control = opener.show();
        const auto node = reach(control);
        ASSERT_TRUE(node);
        const Heard closed = hear(*node);
        EXPECT_EQ(closed.role, pushButton);
        EXPECT_EQ(closed.name, opener.name);
        EXPECT_TRUE(closed.in(State::expandable));
        EXPECT_FALSE(closed.in(State::expanded));
        // A screen reader keeps the states it read and applies the events to them, reading
        // them afresh no more: what it keeps must read as what the control shows.
        std::set<State> kept = closed.states;
        for (const bool open : {true, false}) {
            forgetEvents();
            press(' ');
            ASSERT_TRUE(waitFor([&] { return opener.open() == open; })) << "Space did not open or close it";
            const auto event = announced(*node, "StateChanged", "expanded");
            EXPECT_EQ(event, open ? 1 : 0)
                << "the " << (open ? "opening" : "closing") << " was not announced";
            if (event == 1) kept.insert(State::expanded);
            if (event == 0) kept.erase(State::expanded);
            finishRows();
            const Heard now = hear(*node);
            EXPECT_EQ(now.in(State::expanded), open);
            for (const State state : {State::expanded, State::collapsed})
                EXPECT_EQ(kept.count(state), now.states.count(state))
                    << "a screen reader that kept the states reads a state " << static_cast<unsigned>(state)
                    << " the control is " << (now.in(state) ? "in" : "not in") << " once "
                    << (open ? "opened" : "closed");
        }
    }
    // The row's other pills open nothing and read as plain buttons.
    const auto force = reach(*row.details().forceButton());
    ASSERT_TRUE(force);
    EXPECT_FALSE(hear(*force).in(State::expandable));
}

// Arming a confirmation changes only its button's name, and Qt 6.4 tells of a new name
// without the name, which a reader cannot speak: it hears the step from a notification, as
// the confirmation arms and as it runs out by itself.
TEST_F(ScreenReader, AnArmedConfirmationIsHeardAsItArmsAndAsItRunsOutByItself) {
    EnergyPane& pane = energyScreen(false);
    ProcessRow& row = *pane.row(200);
    struct Step {
        const char* name;
        /// Shows the button; returns it.
        std::function<QAbstractButton&()> show;
        std::function<bool()> armed;
        std::string unarmedName;
        std::string armedName;
    };
    const std::vector<Step> steps{
        {"the open row's Force",
         [&]() -> QAbstractButton& {
             pane.toggle(200);
             finishRows();
             return *row.details().forceButton();
         },
         [&] { return row.confirmForce(); }, "Force", "Confirm"},
        // The memory list quits from the row's end, in two steps.
        {"the memory list's quick quit",
         [&]() -> QAbstractButton& {
             pane.toggle(200);
             finishRows();
             energy->monitor().setSort(ProcessSort::memory);
             settle();
             return *row.header().quickQuit();
         },
         [&] { return row.confirmQuit(); }, "Quit compiler", "Quit"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        QAbstractButton& button = step.show();
        ASSERT_TRUE(waitFor([&] { return button.isVisible(); }));
        const auto node = reach(button);
        ASSERT_TRUE(node);
        EXPECT_EQ(hear(*node).name, step.unarmedName) << "the button is not read by what it does";
        forgetEvents();
        press(' ');
        ASSERT_TRUE(waitFor(step.armed)) << "Space did not arm it";
        EXPECT_EQ(told(), step.armedName) << "the armed step was not heard";
        EXPECT_EQ(hear(*node).name, step.armedName) << "the armed button is not read by its label";
        clock->advance(Confirmation::window);
        ASSERT_TRUE(waitFor([&] { return !step.armed(); })) << "it did not run out";
        EXPECT_EQ(told(), step.unarmedName) << "running out was not heard";
        EXPECT_EQ(told(1), std::nullopt) << "told more than once";
    }
}

// Outcomes that only show on screen, away from the keys: each is heard once, as it happens.
TEST_F(ScreenReader, EachOutcomeThatOnlyShowsIsHeardOnceAsItHappens) {
    hardware->engineSide.setReadingPercentage(65);
    publishReading(reading(65, true, true));
    ScriptedUpdater updates;
    QWidget aboutWindow;
    struct Outcome {
        const char* name;
        /// Does what has the outcome, from the keys where the screen has them.
        std::function<void()> act;
        std::string told;
        /// Where the keys are heard to come, when the outcome moves them; empty where they stay.
        std::string keysOn;
        std::function<void()> close;
    };
    const std::vector<Outcome> outcomes{
        {"a discharge started from the dashboard's actions",
         [&] {
             auto* pane =
                 qobject_cast<ActionsPane*>(openPopover(PopoverRoute::actions).view().subPane().screen());
             ASSERT_NE(pane, nullptr);
             ASSERT_TRUE(reach(pane->targetMenu()));
             // As the menu's entry chooses it, the keys on the button that opened the menu.
             pane->targetItem(3).trigger();
         },
         "Discharging to 50%", "Stop",
         [&] {
             model().stopActiveSession();
             settle();
             closePopover();
         }},
        {"Check Now's result",
         [&] {
             auto* layout = new QVBoxLayout(&aboutWindow);
             auto* pane = new AboutPane(model(), updates, notifications, [] { return true; });
             layout->addWidget(pane);
             aboutWindow.resize(700, 700);
             aboutWindow.show();
             aboutWindow.activateWindow();
             ASSERT_TRUE(waitFor([&] { return aboutWindow.isActiveWindow(); }));
             ASSERT_TRUE(reach(pane->updateButton()));
             press(' ');
             ASSERT_TRUE(waitFor([&] { return updates.checkRunning(); })) << "Space did not check";
             const std::string failure = "Couldn't reach the update server.";
             updates.lastFailure.set(UpdateCheckFailure{failure, clock->now(), clock->now()});
             updates.finishCheck(UpdateCheckResult::failed(failure));
         },
         // Greyed out while it checked, the button gives the keys back with the result.
         "Couldn't reach the update server.", "Check Now", [&] { aboutWindow.hide(); }},
        {"the helper's removal cancelled",
         [&] {
             settingsPane<HelperPane>(SettingsPane::helper);
             rest(300);
             model().statusMessage.set(std::string("Helper removal cancelled."));
         },
         "Helper removal cancelled.", "", [&] { closeSettings(); }},
        {"control handed back to macOS",
         [&] {
             ChargingPane& pane = settingsPane<ChargingPane>(SettingsPane::charging);
             ASSERT_TRUE(reach(pane.handBack()));
             press(' ');
         },
         "Limit off", "", [&] { closeSettings(); }},
        {"a limit the process refuses",
         [&] {
             EnergyPane& pane = energyScreen(true);
             throttler->refusal = ThrottleError(ESRCH, "Editor");
             QAbstractButton* chip = nullptr;
             for (auto* candidate : pane.row(100)->editor().findChildren<QAbstractButton*>())
                 if (candidate->text() == QStringLiteral("E-cores")) chip = candidate;
             ASSERT_NE(chip, nullptr);
             ASSERT_TRUE(reach(*chip));
             press(' ');
         },
         "Editor is no longer running.", "",
         [&] {
             throttler->refusal.reset();
             closePopover();
         }},
        {"the tour's Continue",
         [&] {
             controller->openSetup(true);
             SetupWindow& window = *controller->setupWindow();
             ASSERT_TRUE(waitFor([&] { return window.isActiveWindow(); }));
             ASSERT_TRUE(reach(window.onboarding().tour()->mainButton()));
             press(XInput::enter);
         },
         "Set your charge limit. Step 2 of 4", "", [] {}},
        {"the tour's Back",
         [&] {
             // The tour's key for Back, wherever the keys are.
             press(XInput::arrowLeft);
         },
         "Open it from the menu bar. Step 1 of 4", "", [&] { closeWindow(*controller->setupWindow()); }},
    };
    for (const Outcome& outcome : outcomes) {
        SCOPED_TRACE(outcome.name);
        if (!freshly(outcome.act)) return;
        EXPECT_EQ(told(), outcome.told) << "the outcome was not heard";
        EXPECT_EQ(told(1), std::nullopt) << "told more than once";
        if (!outcome.keysOn.empty()) {
            EXPECT_TRUE(keysHeardOn(outcome.keysOn));
        }
        outcome.close();
    }
}

// Qt hands the keys on from a control that goes or greys out to the next one it finds; what
// takes its place, or what an action adds, takes them instead, and a reader hears it come.
TEST_F(ScreenReader, WhatAnActionAddsOrPutsInPlaceOfItsControlTakesTheKeys) {
    hardware->engineSide.setReadingPercentage(65);
    publishReading(reading(65, true, true));
    ActionsPane* actions = nullptr;
    struct Step {
        const char* name;
        std::function<void()> act;
        /// Where the keys are heard to come.
        std::string to;
    };
    const std::vector<Step> steps{
        {"a discharge started",
         [&] {
             actions =
                 qobject_cast<ActionsPane*>(openPopover(PopoverRoute::actions).view().subPane().screen());
             ASSERT_NE(actions, nullptr);
             ASSERT_TRUE(reach(actions->targetMenu()));
             actions->targetItem(3).trigger();
         },
         "Stop"},
        {"the discharge stopped", [&] { press(' '); }, "Start discharge"},
        {"a task added",
         [&] {
             closePopover();
             SchedulePane& pane = settingsPane<SchedulePane>(SettingsPane::schedule);
             ASSERT_TRUE(reach(pane.addButton()));
             press(' ');
         },
         "Enabled, task 1"},
        {"a rule added by Return",
         [&] {
             closeSettings();
             EnergyRulesPane& pane = settingsPane<EnergyRulesPane>(SettingsPane::energy);
             ASSERT_TRUE(reach(pane.nameField()));
             for (const char key : std::string("cmake")) press(static_cast<unsigned>(key));
             ASSERT_TRUE(waitFor([&] { return pane.nameField().text() == QStringLiteral("cmake"); }));
             press(XInput::enter);
         },
         "Enabled, cmake"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (!freshly(step.act)) return;
        EXPECT_TRUE(keysHeardOn(step.to));
    }
    closeSettings();
}

// Return presses a push button as Space does; a button that shows a limit says it is the
// limit's, and the rule shortcuts say the question they answer.
TEST_F(ScreenReader, ButtonsAnswerReturnAndSayWhatTheyAreFor) {
    SubPane& sub = openPopover(PopoverRoute::limit).view().subPane();
    ASSERT_TRUE(reach(sub.header().backButton()));
    press(XInput::enter);
    EXPECT_TRUE(waitFor([&] { return !sub.isVisible(); })) << "Return on Back did not go back";
    closePopover();

    EnergyRulesPane& rules = settingsPane<EnergyRulesPane>(SettingsPane::energy);
    ASSERT_TRUE(reach(rules.nameField()));
    for (const char key : std::string("ninja")) press(static_cast<unsigned>(key));
    ASSERT_TRUE(waitFor([&] { return rules.addButton().isEnabled(); }));
    ASSERT_TRUE(reach(rules.addButton()));
    press(XInput::enter);
    EXPECT_TRUE(waitFor([&] { return model().settings.get().processRules.size() == 1; }))
        << "Return on Add added no rule";
    closeSettings();

    EnergyPane& pane = energyScreen(true);
    ProcessRow& row = *pane.row(100);
    const auto limit = reach(*row.details().limitButton());
    ASSERT_TRUE(limit);
    EXPECT_EQ(hear(*limit).name, "Limit, 1.5 W");
    for (const char* answer : {"On battery", "Always"}) {
        SCOPED_TRACE(answer);
        QAbstractButton* button = nullptr;
        for (auto* candidate : row.editor().findChildren<QAbstractButton*>())
            if (candidate->text() == QString::fromUtf8(answer)) button = candidate;
        ASSERT_NE(button, nullptr);
        const auto node = reach(*button);
        ASSERT_TRUE(node);
        const auto reading = overBus([&] { return client->read(*node); });
        ASSERT_TRUE(reading);
        EXPECT_EQ(reading->name, answer);
        EXPECT_EQ(reading->description, "Do this every time");
    }
    closePopover();
}

// The states Qt's bridge leaves out leave from its connection to the bus, found by the name
// Qt 6.4 gives it. Under a Qt that names it otherwise nothing can be sent, each time alike:
// that is logged, once. (The connection's name is taken away for the rest of the process,
// which ctest starts for this test alone.)
TEST_F(ScreenReader, StatesThatCannotBeSentAreLoggedOnce) {
    QLabel& label = *new QLabel(QStringLiteral("Not sent"), &controller->popover()->view());
    QDBusConnection::disconnectFromBus(QStringLiteral("a11y"));
    CapturedOutput log;
    std::fflush(stderr);
    const int kept = ::dup(STDERR_FILENO);
    ::dup2(log.fd(), STDERR_FILENO);
    for (const bool on : {true, false}) {
        announceBusState(label, QStringLiteral("visible"), on);
        announceBusState(label, QStringLiteral("expanded"), on);
    }
    std::fflush(stderr);
    ::dup2(kept, STDERR_FILENO);
    ::close(kept);
    const std::string written = log.tail();
    const std::string line = "are not told of";
    std::size_t lines = 0;
    for (auto at = written.find(line); at != std::string::npos; at = written.find(line, at + 1)) ++lines;
    EXPECT_EQ(lines, 1u) << written;
    EXPECT_NE(written.find("\"a11y\""), std::string::npos)
        << "the log does not say what is missing: " << written;
}

}  // namespace
}  // namespace halvex::test
