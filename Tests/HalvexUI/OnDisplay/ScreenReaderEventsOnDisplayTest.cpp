// What a screen reader hears of the real application as things happen: the events it sends
// over the accessibility bus, taken one after the other as a reader takes them, each read
// before the next, with the states and names kept as the reader keeps them.
#if defined(HALVEX_BUNDLE_DIR)

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ScreenReaderOnDisplay.h"
#include "Support/AccessibilityClient.h"
#include "Support/PollUntil.h"
#include "XInput.h"

namespace halvex::test {
namespace {

using Clock = std::chrono::steady_clock;
using State = AccessibilityClient::State;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool isFocusTaken(const AccessibilityClient::Event& event) {
    return event.kind == "StateChanged" && event.detail == "focused" && event.number == 1;
}

TEST_F(ScreenReaderOnDisplay, OpenedByALinkTheDashboardIsHeardAsTheActiveWindowThenTheControlWithTheKeys) {
    completeOnboarding();
    // A reader that runs before the application starts and has met all of it, hidden.
    accessibility->keepStates();
    accessibility->listenFor("window:");
    launch();
    accessibility->wholeTree(*root);
    struct Opening {
        const char* route;
        /// The control that has the keys once it shows.
        const char* keys;
        /// The presses of Escape that close it.
        int escapes;
    };
    // A screen opens with the keys on its first control, or, back home, on the row that led on.
    const std::vector<Opening> openings{
        {"home", "Menu", 1}, {"limit", "Back", 2}, {"home", "Charge limit, 80%, not in force", 1}};
    for (const Opening& opening : openings) {
        SCOPED_TRACE(opening.route);
        accessibility->forgetEvents();
        open(std::string("halvex://open/") + opening.route);
        // In the order heard: a window becomes the active one, then a control takes the keys.
        std::optional<Node> window;
        std::optional<Node> keys;
        const auto opened = Clock::now();
        while (!keys && secondsSince(opened) < 60) {
            const auto event = accessibility->nextEvent(1);
            if (!event || event->bus != root->bus) continue;
            if (event->kind == "Activate") window = Node{event->bus, event->path};
            if (window && isFocusTaken(*event)) keys = Node{event->bus, event->path};
        }
        ASSERT_TRUE(window) << "no window told the reader it became the active one";
        ASSERT_TRUE(keys) << "no control told the reader it took the keys once the window was active";
        const auto active = accessibility->read(*window);
        ASSERT_TRUE(active.has_value());
        EXPECT_EQ(active->name, "Halvex");
        EXPECT_TRUE(active->has(State::active));
        const auto control = accessibility->read(*keys);
        ASSERT_TRUE(control.has_value());
        EXPECT_EQ(control->name, opening.keys);
        EXPECT_TRUE(control->has(State::focused) && control->has(State::showing));
        // A review of the screen, with no key pressed yet, starts at that window and reads the control.
        const auto reviewed = accessibility->reviewedTree(*root);
        ASSERT_FALSE(reviewed.empty());
        EXPECT_EQ(reviewed.front().path, window->path) << "the review does not start at the dashboard";
        EXPECT_TRUE(std::any_of(reviewed.begin(), reviewed.end(), [&](const Node& node) {
            return node.path == keys->path;
        })) << "the review does not read the control with the keys";

        for (int press = 0; press < opening.escapes; ++press) input->key(XInput::escape);
        EXPECT_TRUE(pollUntil(60, [&] {
            const auto closed = accessibility->read(*window);
            return closed && !closed->has(State::active);
        })) << "closed, the dashboard is still the active window to the reader";
    }
}

/// What a reader knew of an object before a key.
struct Known {
    std::string role;
    std::string name;
    std::string description;
    bool visible = false;
};

/// An event as a reader took it, with what it read of its object then (none once it has gone).
struct Heard {
    AccessibilityClient::Event event;
    std::optional<AccessibilityClient::Reading> reading;
};

/// The sidebar's rows tested, with the settings' panes they show.
class SettingsSidebarHeard : public ScreenReaderOnDisplay {
protected:
    /// Reads every object of the application, as a reader that has met them all.
    std::map<std::string, Known> meetAll() {
        std::map<std::string, Known> known;
        for (const Node& node : accessibility->wholeTree(*root)) {
            if (const auto reading = accessibility->read(node))
                known[node.path] = {reading->role, reading->name, reading->description,
                                    reading->has(State::visible)};
        }
        return known;
    }

    /// The objects of the pane that shows the header `summary`: the summary, and above it each
    /// object outside `known`, up to the one that holds the pane, with all they hold.
    std::set<std::string> paneWith(const std::string& summary, const std::map<std::string, Known>& known) {
        const auto found = accessibility->findShowing(*root, "label", summary);
        if (!found) return {};
        Node pane = *found;
        for (auto holder = accessibility->parent(pane); holder && !known.contains(holder->path);
             holder = accessibility->parent(pane))
            pane = *holder;
        std::set<std::string> objects{pane.path};
        for (const Node& node : accessibility->wholeTree(pane)) objects.insert(node.path);
        return objects;
    }

    /// What of `heard` told a reader that knew `known` nothing it needed: any word of `pane`,
    /// which it has yet to meet, but where the keys are; a name or description that it never
    /// met or that did not change; that an object is visible that it knew as visible, or that
    /// one is not visible (Qt tells that it no longer shows).
    static std::vector<std::string> needless(const std::vector<Heard>& heard,
                                             const std::set<std::string>& pane,
                                             const std::map<std::string, Known>& known) {
        std::vector<std::string> told;
        for (const auto& [event, reading] : heard) {
            const auto was = known.find(event.path);
            const bool met = was != known.end();
            const std::string object =
                reading ? reading->role + " \"" + reading->name + "\""
                        : (met ? was->second.role + " \"" + was->second.name + "\"" : "gone");
            const std::string what =
                event.kind + " " + event.detail + " " + std::to_string(event.number) + " of a " + object;
            if (pane.contains(event.path)) {
                if (!(event.kind == "StateChanged" && event.detail == "focused"))
                    told.push_back(what + " of the pane the reader has yet to meet");
                continue;
            }
            if (event.kind == "PropertyChange" &&
                (event.detail == "accessible-name" || event.detail == "accessible-description")) {
                const bool name = event.detail == "accessible-name";
                if (!met) {
                    told.push_back(what + ", which the reader never met");
                } else if (reading && (name ? was->second.name == reading->name
                                            : was->second.description == reading->description)) {
                    told.push_back(what + ", which did not change");
                }
            }
            if (event.kind == "StateChanged" && event.detail == "visible" &&
                (event.number == 0 || (met && was->second.visible)))
                told.push_back(what + ", which the reader reads as well without");
        }
        return told;
    }
};

TEST_F(SettingsSidebarHeard, AnArrowKeyIsHeardAsItsRowBeforeAnyOtherControlAndTellsNothingTheReaderKnew) {
    completeOnboarding();
    accessibility->keepStates();
    accessibility->listenFor("object:");
    launch();
    open("halvex://settings/power");
    ASSERT_TRUE(pollUntil(60, [&] { return focus() && focus()->second.name == "Power & Sleep"; }))
        << "the sidebar's row never had the keys";
    struct Move {
        unsigned key;
        /// The row it goes to.
        const char* row;
        /// The summary in the header of the row's pane.
        const char* summary;
        /// Tab follows the arrow this soon, before the row may have been spoken.
        std::optional<double> tabAfter;
    };
    const char* energy = "Keep demanding apps from draining the battery.";
    const std::vector<Move> moves{
        {XInput::arrowDown, "Energy Rules", energy, {}},
        {XInput::arrowDown, "Helper", "The privileged component that unlocks advanced control.", {}},
        {XInput::arrowUp, "Energy Rules", energy, {}},
        {XInput::arrowUp, "Power & Sleep", "Low Power Mode automation and sleep behavior.", 0.4}};
    for (const Move& move : moves) {
        SCOPED_TRACE(move.row);
        const std::map<std::string, Known> known = meetAll();
        accessibility->forgetEvents();
        const auto pressed = Clock::now();
        input->key(move.key);
        bool tabbed = false;
        /// How many events the reader had taken when it was told of the row.
        std::optional<std::size_t> spoken;
        std::optional<Clock::time_point> spokenAt;
        std::vector<Heard> heard;
        std::vector<std::string> before;
        // The events of the key, taken in order, each read as a reader reads what it is told
        // of before it takes the next; a while longer, for what comes late.
        while (spokenAt ? secondsSince(*spokenAt) < 2 : secondsSince(pressed) < faultSeconds) {
            if (move.tabAfter && !tabbed && secondsSince(pressed) >= *move.tabAfter) {
                input->key(XInput::tab);
                tabbed = true;
            }
            const auto event = accessibility->nextEvent(0.05);
            if (!event || event->bus != root->bus) continue;
            const auto reading = accessibility->read({event->bus, event->path});
            // A reader speaks the row only while it still has the keys as far as it knows.
            if (!spoken && reading && isFocusTaken(*event) && reading->name == move.row &&
                reading->has(State::focused)) {
                spoken = heard.size();
                spokenAt = Clock::now();
            } else if (!spoken && isFocusTaken(*event)) {
                before.push_back(reading ? reading->role + " \"" + reading->name + "\""
                                         : "a control since gone");
            }
            heard.push_back({*event, reading});
        }
        ASSERT_TRUE(spoken) << "the row was never heard while it had the keys";
        std::cout << "[ measure ] " << move.row << " heard after " << *spoken << " events, "
                  << std::chrono::duration<double>(*spokenAt - pressed).count() << " s after its key\n";
        // Until it is told of the row, the reader speaks of no other control.
        EXPECT_TRUE(before.empty()) << "heard taking the keys before the row: "
                                    << testing::PrintToString(before);
        const std::set<std::string> pane = paneWith(move.summary, known);
        ASSERT_FALSE(pane.empty()) << "the row's pane does not show";
        const std::vector<std::string> told = needless(heard, pane, known);
        EXPECT_TRUE(told.empty()) << told.size() << " events told the reader nothing it needed, among them:\n"
                                  << testing::PrintToString(std::vector<std::string>(
                                         told.begin(),
                                         told.begin() + std::min<std::size_t>(told.size(), 12)));
    }
}

}  // namespace
}  // namespace halvex::test

#endif
