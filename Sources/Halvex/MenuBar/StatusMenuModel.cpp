/*
 * Builds the status item's menu as plain rows from values copied out of the model.
 * StatusMenuState::of gathers them, and statusMenuRows works from that copy alone, so the same
 * state gives the same menu. Choosing a row is expressed as a command, with a tag for the limits;
 * nothing is carried out here. Rows that do not apply are greyed out in some cases and left out in
 * others.
 */
#include "Halvex/MenuBar/StatusMenuModel.h"

#include "Halvex/Model/AppModel.h"

namespace halvex {
namespace {

using Command = StatusMenuCommand;

StatusMenuRow item(std::string title, Command command, bool enabled = true) {
    StatusMenuRow row;
    row.title = std::move(title);
    row.command = command;
    row.enabled = enabled;
    return row;
}

/// The daemon row's title for the states that offer an action; none for the others.
std::optional<std::string> helperTitle(HelperState::Kind state) {
    // The four titles all go with the same installHelper command, so the command alone does not
    // tell which of them was chosen.
    switch (state) {
        case HelperState::Kind::notResponding:
            return "Repair…";
        case HelperState::Kind::notInstalled:
            return "Install Helper…";
        case HelperState::Kind::needsApproval:
            return "Open System Settings…";
        case HelperState::Kind::outdated:
            return "Update Helper…";
        default:
            return std::nullopt;
    }
}

StatusMenuRow limitSubmenu(const StatusMenuState& state) {
    StatusMenuRow submenu;
    submenu.kind = StatusMenuRow::Kind::submenu;
    submenu.title = state.limitEnabled ? "Charge Limit: " + std::to_string(state.upperLimit) + "%"
                                       : std::string("Charge Limit: Off");
    for (const int limit : kMenuLimits) {
        auto row = item(std::to_string(limit) + "%", Command::setLimit);
        // The limit rows share one command; the tag tells them apart.
        row.tag = limit;
        // A limit outside the list, such as 75, shows in the title but ticks no row. With the
        // limit off nothing is ticked, even when upperLimit is 80.
        row.checked = state.limitEnabled && limit == state.upperLimit;
        submenu.children.push_back(row);
    }
    submenu.children.push_back(StatusMenuRow::separator());
    submenu.children.push_back(
        item(state.limitEnabled ? "Turn Charge Limit Off" : "Turn Charge Limit On", Command::toggleLimit));
    return submenu;
}

}  // namespace

StatusMenuState StatusMenuState::of(const AppModel& model) {
    const auto& settings = model.settings.get();
    // Designated initialisers have to follow the order in which StatusMenuState declares its
    // fields.
    return StatusMenuState{
        .limitEnabled = settings.policy.limitEnabled,
        .upperLimit = settings.policy.upperLimit,
        .mode = model.engineState.get().mode.kind(),
        .helperAvailable = model.helperAvailable.get(),
        .helperState = model.helperState().kind(),
        .lowPowerMode = model.snapshot.get().lowPowerMode,
        .hasCompletedOnboarding = settings.hasCompletedOnboarding,
    };
}

std::vector<StatusMenuRow> statusMenuRows(const StatusMenuState& state) {
    using Mode = EngineMode::Kind;
    // A heat pause or a failure counts as idle, so a new action can be started from either.
    const bool idle =
        state.mode == Mode::normal || state.mode == Mode::heatPaused || state.mode == Mode::failed;
    // These are the three modes that AppModel::stopActiveSession acts on; in other modes it does
    // nothing.
    const bool sessionRuns =
        state.mode == Mode::topUp || state.mode == Mode::discharging || state.mode == Mode::calibration;

    std::vector<StatusMenuRow> rows;
    rows.push_back(item("Open Halvex", Command::open));
    rows.push_back(StatusMenuRow::separator());
    rows.push_back(limitSubmenu(state));
    rows.push_back(item("Full Charge to 100%", Command::topUp, idle));
    // Needs the helper as well as an idle engine, unlike the full charge and calibration rows.
    rows.push_back(item("Discharge to 60%", Command::discharge, idle && state.helperAvailable));
    rows.push_back(item("Start Calibration", Command::calibrate, idle));
    if (sessionRuns) rows.push_back(item("Stop Active Session", Command::stop));
    rows.push_back(StatusMenuRow::separator());
    // Helper states without a title get no row at all.
    if (const auto title = helperTitle(state.helperState))
        rows.push_back(item(*title, Command::installHelper));
    if (state.helperAvailable) {
        auto lowPower = item("Low Power Mode", Command::toggleLowPower);
        // The tick shows what the latest snapshot read, not a stored setting.
        lowPower.checked = state.lowPowerMode;
        rows.push_back(lowPower);
    }
    rows.push_back(item("Battery Analytics…", Command::info));
    if (!state.hasCompletedOnboarding) rows.push_back(item("Finish Setup…", Command::setup));
    rows.push_back(item("Show Welcome Tour…", Command::tour));
    auto settings = item("Settings…", Command::settings);
    settings.keyEquivalent = ",";
    rows.push_back(settings);
    rows.push_back(StatusMenuRow::separator());
    auto quit = item("Quit Halvex", Command::quit);
    quit.keyEquivalent = "q";
    rows.push_back(quit);
    return rows;
}

}  // namespace halvex
