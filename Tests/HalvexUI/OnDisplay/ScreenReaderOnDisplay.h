#pragma once

// The fixture of the tests that read the real application as a screen reader reads it: over
// the accessibility bus, on the desktop of the run, with the X server's own keys.
#if defined(HALVEX_BUNDLE_DIR)

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "Halvex/Settings/AppSettings.h"
#include "Support/AccessibilityClient.h"
#include "Support/DesktopUnderTest.h"
#include "Support/DisplayRequired.h"
#include "Support/PollUntil.h"
#include "Support/PrivateSessionBus.h"
#include "Support/ScopedEnvironment.h"
#include "Support/SimulatedLaptop.h"
#include "Support/SpawnedProcess.h"
#include "Support/TempDirectory.h"
#include "XInput.h"

namespace halvex::test {

/// One Tab stop as a screen reader announces it.
struct Stop {
    std::string role;
    std::string name;
    bool operator==(const Stop& other) const { return role == other.role && name == other.name; }
    /// The object's path on the bus, which tells two stops of one name apart.
    std::string path{};
    /// Whether it opens what lies under it (a process row).
    bool opens = false;
};

inline std::ostream& operator<<(std::ostream& out, const Stop& stop) {
    return out << stop.role << " \"" << stop.name << '"';
}

/// The application program of the build, on the desktop of the run, with a session bus of
/// its own and accessibility on, over the simulated laptop; each test starts it anew.
class ScreenReaderOnDisplay : public ::testing::Test {
protected:
    using Node = AccessibilityClient::Node;

    void SetUp() override {
        DesktopUnderTest* desktop = DesktopUnderTest::current();
        if (!desktop) GTEST_SKIP() << "no desktop";
        HALVEX_REQUIRE_DISPLAY(*desktop);
        const std::string missing = PrivateSessionBus::missingPrograms();
        if (!missing.empty())
            GTEST_SKIP() << "this machine lacks " << missing << " (scripts/deps.sh installs it)";
        laptop.machine().plug();
        laptop.machine().setCharge(64);
        makeDesktopFolders(work.path());
        bus.emplace(work.file("bus-runtime"), work.file("home"));
        accessibility.emplace(bus->address());
        input.emplace(desktop->display());
        ASSERT_TRUE(input->ready()) << "the X server has no test extension";
        environment = desktopApplicationEnvironment(laptop.rootPath(), desktop->display(), *bus, work.path());
    }

    /// Leaves the first-run window closed at the start, as for a user who has been through it;
    /// `edit` changes the settings stored with that.
    void completeOnboarding(const std::function<void(AppSettings&)>& edit = {}) {
        const ScopedEnvironment config{"XDG_CONFIG_HOME", work.file("config").c_str()};
        AppSettings settings = AppSettings::load().value_or(AppSettings{});
        settings.hasCompletedOnboarding = true;
        if (edit) edit(settings);
        ASSERT_TRUE(settings.save());
    }

    /// Starts the application; it runs once it has registered on the accessibility bus.
    void launch() {
        app.emplace(program(), std::vector<std::string>{program()},
                    SpawnedProcess::Options{.newSession = true, .environment = environment});
        ASSERT_TRUE(pollUntil(60, [&] {
            return (root = accessibility->application(app->pid())).has_value();
        })) << "the application never appeared on the accessibility bus";
    }

    /// Hands `link` to the running application, as the desktop does with a link.
    void open(const std::string& link) {
        SpawnedProcess second(program(), {program(), link},
                              SpawnedProcess::Options{.newSession = true, .environment = environment});
        const auto status = second.reap(60);
        ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
            << "the second launch did not hand " << link << " over";
    }

    /// The names of `nodes`, in their order.
    std::vector<std::string> namesOf(const std::vector<Node>& nodes) {
        std::vector<std::string> names;
        for (const Node& node : nodes)
            if (const auto reading = accessibility->read(node)) names.push_back(reading->name);
        return names;
    }
    static bool holds(const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    /// The names of what shows, in the tree's order.
    std::vector<std::string> showingNames() { return namesOf(accessibility->showingTree(*root)); }
    /// Whether some object that shows is named `name`.
    bool showsNamed(const std::string& name) { return holds(showingNames(), name); }
    /// The names of what a screen reader's review reads, in the tree's order.
    std::vector<std::string> reviewedNames() { return namesOf(accessibility->reviewedTree(*root)); }
    /// Whether the review reads something named `name`.
    bool showsNamedInReview(const std::string& name) { return holds(reviewedNames(), name); }

    /// Whether `stop` shows, enabled, to take the keys.
    bool takesKeys(const Stop& stop) {
        const auto node = accessibility->findShowing(*root, stop.role, stop.name);
        if (!node) return false;
        const auto reading = accessibility->read(*node);
        return reading && reading->has(AccessibilityClient::State::enabled);
    }

    /// The reading of what has the focus now; none when nothing has.
    std::optional<std::pair<Node, AccessibilityClient::Reading>> focus() {
        const auto node = accessibility->focused(*root);
        if (!node) return std::nullopt;
        const auto reading = accessibility->read(*node);
        if (!reading) return std::nullopt;
        return std::make_pair(*node, *reading);
    }

    /// Presses Tab until the focus comes back to the first stop it reached, and returns the
    /// stops of that round as they were announced. Each stop must show, carry a name of its
    /// own, and have no description or a plain one that adds to the name.
    std::vector<Stop> tabRound(int most = 120) {
        std::vector<Stop> stops;
        // The object each name was last met on.
        std::map<std::string, std::string> named;
        const auto start = focus();
        std::string last = start ? start->first.path : std::string();
        std::string lastRole = start ? start->second.role : std::string();
        int sectionPresses = 0;
        for (int press = 0; press < most; ++press) {
            input->key(XInput::tab);
            std::optional<std::pair<Node, AccessibilityClient::Reading>> now;
            // A time box takes Tab from its hours to its minutes first: the focus stays.
            const bool timeBox = lastRole == "spin box";
            const bool moved =
                pollUntil(timeBox ? 1 : 10, [&] { return (now = focus()) && now->first.path != last; });
            if (!moved && timeBox && ++sectionPresses < 3) continue;
            sectionPresses = 0;
            if (!moved) {
                ADD_FAILURE() << "Tab did not move the focus on from "
                              << (stops.empty() ? Stop{} : stops.back());
                break;
            }
            last = now->first.path;
            lastRole = now->second.role;
            if (!stops.empty() && last == stops.front().path) return stops;
            const AccessibilityClient::Reading& reading = now->second;
            const Stop stop{reading.role, reading.name, last,
                            reading.has(AccessibilityClient::State::expandable)};
            EXPECT_FALSE(reading.name.empty()) << "a " << reading.role << " is read without a name";
            EXPECT_TRUE(reading.has(AccessibilityClient::State::showing))
                << stop << " is not reported as showing";
            EXPECT_NE(reading.description, reading.name) << stop << " repeats its name as its description";
            EXPECT_EQ(reading.description.find('<'), std::string::npos)
                << stop << " has markup in its description: " << reading.description;
            EXPECT_EQ(reading.description.find("\xc2\xa0"), std::string::npos)
                << stop << " has a non-breaking space in its description: " << reading.description;
            // A list that sorts itself while it is walked may bring one stop round twice, and
            // a row may be made anew for a process that came back: a name is said twice only
            // by two objects that show at once.
            const auto [met, first] = named.emplace(stop.name, last);
            if (!first && met->second != last) {
                const auto earlier = accessibility->read({root->bus, met->second});
                EXPECT_FALSE(earlier && earlier->has(AccessibilityClient::State::showing))
                    << stop << " is named twice";
                met->second = last;
            }
            stops.push_back(stop);
        }
        ADD_FAILURE() << "the Tab chain did not come round within " << most << " presses";
        return stops;
    }

    /// Checks one screen's round against `expected`, read round from its first stop. Stops
    /// that `unlisted` picks (rows of a list whose length varies) are left out of the
    /// comparison, not out of the round's checks.
    void expectRound(
        const std::vector<Stop>& expected,
        const std::function<bool(const Stop&)>& unlisted = [](const Stop&) { return false; }) {
        const std::vector<Stop> round = tabRound();
        std::vector<Stop> stops;
        std::copy_if(round.begin(), round.end(), std::back_inserter(stops),
                     [&](const Stop& stop) { return !unlisted(stop); });
        const auto first = std::find(stops.begin(), stops.end(), expected.front());
        if (first != stops.end()) std::rotate(stops.begin(), first, stops.end());
        EXPECT_EQ(stops, expected);
    }

    static std::string program() { return std::string(HALVEX_BUNDLE_DIR) + "/Contents/MacOS/Halvex"; }

    SimulatedLaptop laptop{"firmware"};
    TempDirectory work;
    std::optional<PrivateSessionBus> bus;
    std::optional<AccessibilityClient> accessibility;
    std::optional<XInput> input;
    std::vector<std::string> environment;
    std::optional<SpawnedProcess> app;
    std::optional<Node> root;
};

}  // namespace halvex::test

#endif
