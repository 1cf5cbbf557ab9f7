/*
 * Checks which rows the status menu shows for a given state, and how they are titled, enabled and
 * checked. Tests start from one idle state, change the fields they care about, build the rows and
 * flatten them to strings, so that a whole menu can be compared at once. The limit submenu is
 * looked up by its kind and flattened separately. No menu is opened and no command is run;
 * commands and tags are only compared as values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Halvex/MenuBar/StatusMenuModel.h"

namespace halvex::test {
namespace {

using Mode = EngineMode::Kind;
using Helper = HelperState::Kind;

/// The rows as one line each: title, then "-" when disabled, "*" when checked,
/// "^k" for a key equivalent; separators as "---".
std::vector<std::string> lines(const std::vector<StatusMenuRow>& rows) {
    // Submenu rows give only their own title; their children are not visited. The marks are added
    // in a fixed order, so a disabled row with a key would read "title - ^k".
    std::vector<std::string> out;
    for (const auto& row : rows) {
        if (row.kind == StatusMenuRow::Kind::separator) {
            out.push_back("---");
            continue;
        }
        std::string line = row.title;
        if (!row.enabled) line += " -";
        if (row.checked) line += " *";
        if (!row.keyEquivalent.empty()) line += " ^" + row.keyEquivalent;
        out.push_back(line);
    }
    return out;
}

// The result points into the vector passed in. With a temporary it is good only until the end of
// the full expression, so callers use or copy the children there and then.
const StatusMenuRow& submenu(const std::vector<StatusMenuRow>& rows) {
    for (const auto& row : rows) {
        if (row.kind == StatusMenuRow::Kind::submenu) return row;
    }
    // Throwing makes a menu without a submenu fail the test at once, as there is no row to return
    // a reference to.
    throw std::logic_error("no submenu");
}

// The baseline for the tests below: limit on at 80, helper connected, no session, setup done.
// Designated initialisers must follow the order in which the struct declares its fields.
StatusMenuState idle() {
    return StatusMenuState{.limitEnabled = true,
                           .upperLimit = 80,
                           .mode = Mode::normal,
                           .helperAvailable = true,
                           .helperState = Helper::connected,
                           .lowPowerMode = false,
                           .hasCompletedOnboarding = true};
}

TEST(StatusMenuModelTest, TheFullMenuOfAnIdleMachineWithTheDaemon) {
    EXPECT_EQ(lines(statusMenuRows(idle())),
              (std::vector<std::string>{"Open Halvex", "---", "Charge Limit: 80%", "Full Charge to 100%",
                                        "Discharge to 60%", "Start Calibration", "---", "Low Power Mode",
                                        "Battery Analytics…", "Show Welcome Tour…", "Settings… ^,", "---",
                                        "Quit Halvex ^q"}));
    // The check mark sits on 80% because that is the baseline's upper limit.
    EXPECT_EQ(lines(submenu(statusMenuRows(idle())).children),
              (std::vector<std::string>{"60%", "70%", "80% *", "85%", "90%", "100%", "---",
                                        "Turn Charge Limit Off"}));
}

TEST(StatusMenuModelTest, RowsFollowTheState) {
    struct Case {
        const char* name;
        StatusMenuState state;
        std::vector<std::string> rows;
    };
    auto discharging = idle();
    discharging.mode = Mode::discharging;
    auto failed = idle();
    // A failed action and a heat pause are not sessions: the three action rows stay enabled and no
    // stop row appears, unlike discharging and calibration.
    failed.mode = Mode::failed;
    auto heat = idle();
    heat.mode = Mode::heatPaused;
    auto calibrating = idle();
    calibrating.mode = Mode::calibration;
    // Set along with the calibration so that one row of the table also covers the check mark on
    // Low Power Mode.
    calibrating.lowPowerMode = true;
    auto noDaemon = idle();
    // Three fields change together here, and each leaves its own trace: discharging is disabled,
    // the install row takes the place of Low Power Mode, and Finish Setup appears.
    noDaemon.helperAvailable = false;
    noDaemon.helperState = Helper::notInstalled;
    noDaemon.hasCompletedOnboarding = false;
    auto off = idle();
    off.limitEnabled = false;
    const std::vector<std::string> tail{"Battery Analytics…", "Show Welcome Tour…", "Settings… ^,", "---",
                                        "Quit Halvex ^q"};
    // Takes the head by value and appends the shared ending to that copy. The case without a
    // daemon is written out in full, since Finish Setup falls in the middle of that ending.
    auto with = [&tail](std::vector<std::string> head) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    const Case cases[] = {
        {"discharging", discharging,
         with({"Open Halvex", "---", "Charge Limit: 80%", "Full Charge to 100% -", "Discharge to 60% -",
               "Start Calibration -", "Stop Active Session", "---", "Low Power Mode"})},
        {"failed", failed,
         with({"Open Halvex", "---", "Charge Limit: 80%", "Full Charge to 100%", "Discharge to 60%",
               "Start Calibration", "---", "Low Power Mode"})},
        {"heat paused", heat,
         with({"Open Halvex", "---", "Charge Limit: 80%", "Full Charge to 100%", "Discharge to 60%",
               "Start Calibration", "---", "Low Power Mode"})},
        {"calibrating", calibrating,
         with({"Open Halvex", "---", "Charge Limit: 80%", "Full Charge to 100% -", "Discharge to 60% -",
               "Start Calibration -", "Stop Active Session", "---", "Low Power Mode *"})},
        {"no daemon",
         noDaemon,
         {"Open Halvex", "---", "Charge Limit: 80%", "Full Charge to 100%", "Discharge to 60% -",
          "Start Calibration", "---", "Install Helper…", "Battery Analytics…", "Finish Setup…",
          "Show Welcome Tour…", "Settings… ^,", "---", "Quit Halvex ^q"}},
        {"limit off", off,
         with({"Open Halvex", "---", "Charge Limit: Off", "Full Charge to 100%", "Discharge to 60%",
               "Start Calibration", "---", "Low Power Mode"})},
    };
    for (const auto& c : cases) EXPECT_EQ(lines(statusMenuRows(c.state)), c.rows) << c.name;
}

TEST(StatusMenuModelTest, WithTheLimitOffNothingIsCheckedAndTheToggleTurnsItOn) {
    auto state = idle();
    state.limitEnabled = false;
    // 85 is kept as the limit while it is off, so the missing check mark comes from the switch and
    // not from a value that matches no row.
    state.upperLimit = 85;
    EXPECT_EQ(
        lines(submenu(statusMenuRows(state)).children),
        (std::vector<std::string>{"60%", "70%", "80%", "85%", "90%", "100%", "---", "Turn Charge Limit On"}));
    state.limitEnabled = true;
    // Copies the children, because the rows they belong to are gone after this statement.
    const auto rows = submenu(statusMenuRows(state)).children;
    // Counting from zero, 60, 70, 80 and 85 put the current limit at index 3.
    EXPECT_TRUE(rows[3].checked);
    EXPECT_EQ(rows[3].tag, 85);
    EXPECT_EQ(rows[3].command, StatusMenuCommand::setLimit);
    EXPECT_EQ(rows.back().command, StatusMenuCommand::toggleLimit);
}

TEST(StatusMenuModelTest, TheDaemonRowIsTitledByItsState) {
    struct Case {
        Helper state;
        const char* title;
    };
    // A null title means that no helper row is expected. Starting and installing count here as
    // well as connected: there is nothing for the user to do in those states.
    const Case cases[] = {{Helper::notResponding, "Repair…"},
                          {Helper::notInstalled, "Install Helper…"},
                          {Helper::needsApproval, "Open System Settings…"},
                          {Helper::outdated, "Update Helper…"},
                          {Helper::connected, nullptr},
                          {Helper::starting, nullptr},
                          {Helper::installing, nullptr}};
    for (const auto& c : cases) {
        auto state = idle();
        // Availability stays true from the baseline, so the row and its title depend on the
        // helper's state alone.
        state.helperState = c.state;
        std::optional<std::string> title;
        for (const auto& row : statusMenuRows(state)) {
            // The row is found by its command and not by its position, so it may move within the
            // menu without breaking this test.
            if (row.command == StatusMenuCommand::installHelper) title = row.title;
        }
        // The null pointer is turned into an empty optional first, since a std::string must not be
        // built from null.
        EXPECT_EQ(title, c.title ? std::optional<std::string>(c.title) : std::nullopt)
            << static_cast<int>(c.state);
    }
}

}  // namespace
}  // namespace halvex::test
