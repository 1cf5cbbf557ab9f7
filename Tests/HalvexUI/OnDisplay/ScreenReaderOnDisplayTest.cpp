// The real application read as a screen reader reads it: over the accessibility bus, on
// the desktop of the run, each screen's Tab chain walked with the X server's own Tab key.
#if defined(HALVEX_BUNDLE_DIR)

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Halvex/Settings/AppSettings.h"
#include "ScreenReaderOnDisplay.h"
#include "Support/AccessibilityClient.h"
#include "Support/BusyChildren.h"
#include "Support/PollUntil.h"
#include "XInput.h"

namespace halvex::test {
namespace {

using Node = AccessibilityClient::Node;

Stop button(const char* name) {
    return Stop{"push button", name};
}
/// A switch, or a day that is on or off by itself: read as a check box, checked or not.
Stop toggle(const char* name) {
    return Stop{"check box", name};
}
/// One of a set of choices (a preset, a style, a metric): read as a radio button.
Stop choice(const char* name) {
    return Stop{"radio button", name};
}
/// The limit's presets, in the order of their row.
std::vector<Stop> presets() {
    return {choice("60%"), choice("70%"), choice("80%"), choice("85%"), choice("90%"), choice("100%")};
}
/// `parts`, one after the other.
std::vector<Stop> joined(std::initializer_list<std::vector<Stop>> parts) {
    std::vector<Stop> all;
    for (const std::vector<Stop>& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_F(ScreenReaderOnDisplay, TheDashboardAndAllItHoldsAreInTheTreeWhileItShows) {
    completeOnboarding();
    launch();
    open("halvex://open/home");
    // What takes no focus, read from the tree: the battery drawing, the status, the stats
    // row and the power flow. The status line settles a moment after the drawing shows, as
    // the first readings come in: the tree is read until it holds all of them.
    std::vector<std::string> names;
    const auto has = [&](const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    const auto readsAdapter = [&] {
        return std::any_of(names.begin(), names.end(), [](const std::string& name) {
            return name.starts_with("Adapter ") && name.ends_with(" W");
        });
    };
    // Each figure of the stats row is read with its label.
    const auto readsTemperature = [&] {
        return std::any_of(names.begin(), names.end(),
                           [](const std::string& name) { return name.ends_with("° Temp"); });
    };
    const std::vector<std::string> expected = {"Battery 64 percent", "Limit not in force", "187 Cycles"};
    EXPECT_TRUE(pollUntil(60, [&] {
        names = showingNames();
        return std::all_of(expected.begin(), expected.end(), has) && readsAdapter() && readsTemperature();
    })) << "the dashboard never read all it holds";
    for (const std::string& name : expected) EXPECT_TRUE(has(name)) << name;
    EXPECT_TRUE(readsTemperature()) << "the temperature is not read with its label";
    EXPECT_TRUE(readsAdapter()) << "the power flow's adapter is not read";

    input->key(XInput::escape);
    EXPECT_TRUE(pollUntil(60, [&] { return !showsNamed("Battery 64 percent"); }))
        << "the dashboard stayed in the tree once Escape closed it";
}

/// `events` counted by what they tell, for a failure's message.
std::string tally(const std::vector<AccessibilityClient::Event>& events) {
    std::map<std::string, int> counts;
    for (const auto& event : events) ++counts[event.kind + ":" + event.detail];
    std::ostringstream text;
    for (const auto& [kind, count] : counts) text << "\n  " << count << " " << kind;
    return text.str();
}

TEST_F(ScreenReaderOnDisplay, ItTellsAReaderOnlyWhatChangesOnScreen) {
    // Busy processes keep the energy list moving with every sample.
    BusyChildren busy(3);
    completeOnboarding();
    // All that objects can tell, as a screen reader asks for it before the application starts.
    accessibility->listenFor("object:");
    launch();
    open("halvex://open/energy");
    ASSERT_TRUE(pollUntil(60, [&] {
        return accessibility->findShowing(*root, "push button", "Rules").has_value();
    })) << "the energy screen never showed";
    // The list fills with its first samples before it moves only with the processes.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    constexpr double seconds = 4;
    // A row's figures change on each sample, its name and the rest of the screen do not: a
    // few events a second at most, where a screen that tells each sample afresh sends dozens.
    // Rows also come and go with the machine's processes, which a busy machine starts and
    // ends in bursts: the quietest of three windows is held to the bound.
    std::optional<double> quietest;
    for (int window = 0; window < 3; ++window) {
        const auto open = accessibility->eventsOver(*root, seconds);
        const double rate = double(open.size()) / seconds;
        std::cout << "[ measure ] " << rate << " events a second on the energy screen:" << tally(open)
                  << "\n";
        if (!quietest || rate < *quietest) quietest = rate;
    }
    EXPECT_LE(*quietest, 10) << "events a second while the energy screen shows, in its quietest window";

    input->key(XInput::escape);
    input->key(XInput::escape);
    ASSERT_TRUE(pollUntil(60, [&] { return !showsNamed("Rules") && !showsNamed("Battery 64 percent"); }))
        << "the dashboard stayed open";
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // Nothing shows, so nothing changes for a reader, however the processes move.
    const auto closed = accessibility->eventsOver(*root, seconds);
    EXPECT_TRUE(closed.empty()) << "events with the dashboard closed:" << tally(closed);
}

TEST_F(ScreenReaderOnDisplay, AReaderThatKeepsWhatItWasToldReadsEachDashboardScreenFromTheFirstOpening) {
    completeOnboarding();
    // A screen reader that runs before the dashboard first opens: it keeps the states it
    // read and hears of changes, and reads whatever tells it something.
    accessibility->keepStates();
    for (const char* type : {"object:property-change:accessible-description",
                             "object:property-change:accessible-value", "object:children-changed:"})
        accessibility->listenFor(type);
    launch();
    accessibility->wholeTree(*root);
    struct Screen {
        const char* route;
        /// Names its review reads, a line each, beside the screen's Tab stops.
        std::vector<std::string> read;
    };
    const std::vector<Screen> screens{
        {"home",
         {"Battery 64 percent", "Limit not in force", "187 Cycles", "Charge limit, 80%, not in force",
          "Analytics"}},
        {"limit", {"Limit charging", "Charge limit", "Drift"}},
        {"actions", {"Start full charge", "Start calibration"}},
        {"analytics", {"Charge", "Power", "Health"}},
        {"energy", {"Energy", "CPU", "Memory", "Rules"}},
        {"home", {"Battery 64 percent", "187 Cycles"}},
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.route);
        open(std::string("halvex://open/") + screen.route);
        std::vector<std::string> missing;
        std::vector<std::string> names;
        const bool read = pollUntil(60, [&] {
            names = reviewedNames();
            missing.clear();
            for (const std::string& name : screen.read)
                if (std::find(names.begin(), names.end(), name) == names.end()) missing.push_back(name);
            return missing.empty();
        });
        // A screen not read leaves the reader without the rest: the test ends here, within
        // its own bound.
        ASSERT_TRUE(read) << "not read as showing and visible: " << testing::PrintToString(missing)
                          << "\nread: " << testing::PrintToString(names);
        // The dashboard is the first window read, by its name.
        const auto reviewed = accessibility->reviewedTree(*root);
        ASSERT_FALSE(reviewed.empty());
        const auto window = accessibility->read(reviewed.front());
        ASSERT_TRUE(window.has_value());
        EXPECT_EQ(window->name, "Halvex") << "the dashboard window is read as a " << window->role;
        // Whatever else the application holds now, shown or not, is met as it is, as a reader
        // meets it in passing.
        accessibility->wholeTree(*root);
    }
    // The power flow reads its adapter with its watts.
    const std::vector<std::string> names = reviewedNames();
    EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const std::string& name) {
        return name.starts_with("Adapter ") && name.ends_with(" W");
    })) << "the power flow's adapter is not read";

    // What changes while the dashboard is closed is told when it opens again.
    input->key(XInput::escape);
    ASSERT_TRUE(pollUntil(60, [&] { return accessibility->reviewedTree(*root).empty(); }))
        << "the dashboard stayed open";
    laptop.machine().setCharge(63);
    // The battery is read every second while the dashboard is closed.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    open("halvex://open/home");
    EXPECT_TRUE(pollUntil(60, [&] { return showsNamedInReview("Battery 63 percent"); }))
        << "the battery drawing is read as before: " << testing::PrintToString(reviewedNames());
}

TEST_F(ScreenReaderOnDisplay, EachDashboardScreenReadsEveryTabStopByANameOfItsOwn) {
    completeOnboarding();
    launch();
    struct Screen {
        const char* route;
        std::vector<Stop> stops;
    };
    // Without the helper, discharging is not offered.
    const std::vector<Screen> screens{
        {"home",
         {button("Menu"), button("All"), button("Charge limit, 80%, not in force"), button("Actions"),
          button("Analytics"), button("Energy use"), button("Install helper")}},
        {"limit", joined({{button("Back"), toggle("Limit charging"), Stop{"slider", "Charge limit"}},
                          presets(),
                          {toggle("Drift"), toggle("Pause above 40°C")}})},
        {"actions", {button("Back"), button("Start full charge"), button("Start calibration")}},
        {"analytics", {button("Back"), choice("Charge"), choice("Power"), choice("Temp"), button("12H")}},
        {"energy",
         {button("Back"), choice("Energy"), choice("CPU"), choice("Memory"), button("Grouping"),
          button("Copy this list as a Markdown table"), button("Rules")}},
    };
    // The energy list holds whatever runs on the machine: its rows (which open) are each
    // named once, not listed.
    const auto processRow = [](const Stop& stop) { return stop.opens; };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.route);
        const Stop& top = screen.stops.front();
        const auto shown = [&] { return accessibility->findShowing(*root, top.role, top.name).has_value(); };
        open(std::string("halvex://open/") + screen.route);
        // Walked once it has settled: the screen before it gone, and every stop it lists there
        // to take the keys (the energy list's copy button waits for the first sample).
        ASSERT_TRUE(pollUntil(60, [&] {
            return shown() && (screen.stops.front().name == std::string("Menu") || !showsNamed("Menu")) &&
                   std::all_of(screen.stops.begin(), screen.stops.end(),
                               [&](const Stop& stop) { return takesKeys(stop); });
        })) << "the screen never settled";
        expectRound(screen.stops, processRow);
        // Back home, then closed.
        input->key(XInput::escape);
        input->key(XInput::escape);
        ASSERT_TRUE(pollUntil(60, [&] { return !shown() && !showsNamed("Battery 64 percent"); }))
            << "the dashboard stayed open";
    }
}

TEST_F(ScreenReaderOnDisplay, EachSettingsPaneReadsEveryTabStopByANameOfItsOwn) {
    // Two rows of each list, whose controls are alike but for the row they are in.
    completeOnboarding([](AppSettings& settings) {
        settings.scheduleTasks = {ScheduleTask{}, ScheduleTask{}};
        ProcessRule compiler;
        compiler.name = "compiler";
        ProcessRule browser;
        browser.name = "browser";
        settings.processRules = {compiler, browser};
    });
    launch();
    struct Pane {
        const char* link;
        std::vector<Stop> stops;
    };
    // The sidebar is one stop, read as its chosen row. Without the helper, discharging is
    // not offered.
    const std::vector<Pane> panes{
        {"general",
         {{"list item", "General"},
          toggle("Launch at login"),
          toggle("Show Dock icon"),
          choice("Classic"),
          choice("Icon only"),
          choice("Number inside"),
          choice("Power"),
          choice("Thermal"),
          choice("Dashboard"),
          choice("Percentage"),
          choice("Numbers"),
          choice("Monochrome"),
          toggle("Show raw gauge percentage"),
          toggle("Power path"),
          toggle("Top apps"),
          toggle("Show notifications"),
          toggle("Warn when the battery is low"),
          {"slider", "Warning level"}}},
        {"charging", joined({{Stop{"list item", "Charge Limit"}, toggle("Limit charging"),
                              Stop{"slider", "Charge limit"}},
                             presets(),
                             {toggle("Drift before recharging"), Stop{"slider", "Hold at 100% for"},
                              button("Re-apply now"), button("Hand control back to macOS")}})},
        {"heat", {{"list item", "Heat Pause"}, toggle("Pause charging when hot")}},
        {"discharge",
         {{"list item", "Discharge"},
          button("Install Helper…"),
          {"slider", "Never go below"},
          toggle("Allow discharging below the floor"),
          toggle("Stop before sleep")}},
        {"calibration", {{"list item", "Calibration"}, button("Start calibration")}},
        {"schedule", {{"list item", "Schedule"},        toggle("Enabled, task 1"),
                      {"spin box", "Time, task 1"},     {"combo box", "Action, task 1"},
                      {"slider", "Percentage, task 1"}, button("Delete, task 1"),
                      toggle("Sunday, task 1"),         toggle("Monday, task 1"),
                      toggle("Tuesday, task 1"),        toggle("Wednesday, task 1"),
                      toggle("Thursday, task 1"),       toggle("Friday, task 1"),
                      toggle("Saturday, task 1"),       toggle("Enabled, task 2"),
                      {"spin box", "Time, task 2"},     {"combo box", "Action, task 2"},
                      {"slider", "Percentage, task 2"}, button("Delete, task 2"),
                      toggle("Sunday, task 2"),         toggle("Monday, task 2"),
                      toggle("Tuesday, task 2"),        toggle("Wednesday, task 2"),
                      toggle("Thursday, task 2"),       toggle("Friday, task 2"),
                      toggle("Saturday, task 2"),       button("Add task")}},
        {"power",
         {{"list item", "Power & Sleep"},
          button("Install Helper…"),
          toggle("Keep the Mac awake while charging"),
          toggle("Keep the display awake")}},
        {"energy",
         {{"list item", "Energy Rules"},
          toggle("Enabled, compiler"),
          button("Delete, compiler"),
          {"combo box", "Limit, compiler"},
          {"combo box", "When, compiler"},
          toggle("Enabled, browser"),
          button("Delete, browser"),
          {"combo box", "Limit, browser"},
          {"combo box", "When, browser"},
          {"text", "Process name"}}},
        {"helper",
         {{"list item", "Helper"}, button("Install Helper…"), button("Refresh"), button("Copy diagnostics")}},
        {"about",
         {{"list item", "About"}, button("Show Welcome Tour"), toggle("Check for updates automatically")}},
    };
    for (const Pane& pane : panes) {
        SCOPED_TRACE(pane.link);
        open(std::string("halvex://settings/") + pane.link);
        ASSERT_TRUE(pollUntil(60, [&] { return focus() && focus()->second.name == pane.stops.front().name; }))
            << "the pane's row never had the focus";
        expectRound(pane.stops);
    }
    // The sidebar's section titles are headings, not rows to choose.
    for (const char* title : {"Charging", "System"})
        EXPECT_TRUE(accessibility->findShowing(*root, "heading", title).has_value()) << title;
}

TEST_F(ScreenReaderOnDisplay, TheFirstRunWindowReadsEachPageAsItShowsIt) {
    // The page the keys turn to is told where they stay, on the main button.
    accessibility->listenFor("object:state-changed:showing");
    launch();
    ASSERT_TRUE(pollUntil(60, [&] { return showsNamed("Step 1 of 4"); }))
        << "the first-run window never showed";
    struct Page {
        std::vector<Stop> stops;
        /// The bottom bar's button hidden on the page.
        const char* hidden;
    };
    const std::vector<Page> pages{
        {{button("Skip Tour"), button("Continue")}, "Back"},
        {joined({presets(), {button("Skip Tour"), button("Back"), button("Continue")}}), nullptr},
        {{button("Skip Tour"), button("Back"), button("Continue")}, nullptr},
        {{button("Back"), button("Set Up Halvex")}, "Skip Tour"},
    };
    const char* const titles[] = {"Open it from the menu bar", "Set your charge limit",
                                  "Full charge, discharge or calibrate", "If your Mac stays plugged in"};
    // Each read as one element, its parts not reported.
    const auto single = [&](const Node& node) { return accessibility->showingTree(node).empty(); };
    for (std::size_t page = 0; page < pages.size(); ++page) {
        SCOPED_TRACE(page + 1);
        const std::string step = "Step " + std::to_string(page + 1) + " of 4";
        ASSERT_TRUE(pollUntil(60, [&] { return showsNamed(step); })) << "the page never showed";
        const auto dots = accessibility->findShowing(*root, "label", step);
        ASSERT_TRUE(dots.has_value());
        EXPECT_TRUE(single(*dots)) << "the dots report their parts";
        std::size_t illustrations = 0;
        for (const Node& node : accessibility->showingTree(*root)) {
            const auto reading = accessibility->read(node);
            if (!reading || reading->role != "graphic") continue;
            ++illustrations;
            EXPECT_FALSE(reading->name.empty()) << "the illustration has no name";
            EXPECT_TRUE(single(node)) << "the illustration reports its parts";
        }
        EXPECT_EQ(illustrations, 1u);
        // A row reads its title, then its text.
        if (page == 0) {
            const auto row = accessibility->findShowing(
                *root, "label",
                "Click the battery, Opens the dashboard. Every step in this tour starts there.");
            ASSERT_TRUE(row.has_value()) << "the first row is not read as one";
            EXPECT_TRUE(single(*row)) << "the row reports its parts";
        }
        if (pages[page].hidden) {
            EXPECT_FALSE(showsNamed(pages[page].hidden)) << pages[page].hidden << " shows";
        }
        expectRound(pages[page].stops);
        // Return presses the button that has the keys: the main one moves on.
        const std::string main = pages[page].stops.back().name;
        const auto onMain = [&] {
            const auto now = focus();
            return now && now->second.name == main;
        };
        for (int press = 0; press < 8 && !pollUntil(1, onMain); ++press) input->key(XInput::tab);
        ASSERT_TRUE(onMain()) << "Tab never reached " << main;
        input->key(XInput::enter);
        if (page + 1 < pages.size()) {
            std::string told = std::string(titles[page + 1]) + ". Step " + std::to_string(page + 2) + " of 4";
            // The last turn renames the main button the keys are on, told with the page.
            if (page + 2 == pages.size()) told += ". " + pages.back().stops.back().name + " button";
            EXPECT_EQ(accessibility->nextAnnouncement(*root, 60), told) << "the next page was not told";
        }
    }
    // The checklist that follows the tour.
    ASSERT_TRUE(pollUntil(60, [&] { return showsNamed("Back to Tour"); })) << "the checklist never showed";
    expectRound({button("Install Helper…"), button("Back to Tour"), button("Copy Diagnostics"),
                 button("Finish Later")});
}

TEST_F(ScreenReaderOnDisplay, TheMoveOfferReadsEachOfItsButtonsByItsTitle) {
    // A bundle outside the Applications folder offers to move itself before anything else shows.
    std::replace(environment.begin(), environment.end(), std::string("HX_SKIP_MOVE=1"),
                 std::string("HX_SKIP_MOVE=0"));
    completeOnboarding();
    launch();
    ASSERT_TRUE(pollUntil(60, [&] { return focus().has_value(); })) << "the alert never took the focus";
    expectRound({{"push button", "Move to Applications"},
                 {"push button", "Not Now"},
                 {"check box", "Don't ask again"}});
}

}  // namespace
}  // namespace halvex::test

#endif
