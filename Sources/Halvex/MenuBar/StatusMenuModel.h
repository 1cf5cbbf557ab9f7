#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Halvex/HelperSetup/HelperState.h"
#include "HalvexCore/Engine/EngineMode.h"

namespace halvex {

class AppModel;

/// What a row of the status item's menu does when chosen.
enum class StatusMenuCommand {
    none,
    open,
    setLimit,
    toggleLimit,
    topUp,
    discharge,
    calibrate,
    stop,
    installHelper,
    toggleLowPower,
    info,
    setup,
    tour,
    settings,
    quit,
};

/// One row of the status item's menu, as plain data; the toolkit only draws it.
struct StatusMenuRow {
    enum class Kind { item, separator, submenu };

    Kind kind = Kind::item;
    std::string title;
    StatusMenuCommand command = StatusMenuCommand::none;
    bool enabled = true;
    bool checked = false;
    /// The key that chooses the row with the command key ("," or "q"); empty for none.
    std::string keyEquivalent;
    /// The limit a `setLimit` row sets.
    int tag = 0;
    std::vector<StatusMenuRow> children;

    bool operator==(const StatusMenuRow&) const = default;
    static StatusMenuRow separator() {
        StatusMenuRow row;
        row.kind = Kind::separator;
        return row;
    }
};

/// The state the menu is built from, read from the model when the menu opens.
struct StatusMenuState {
    bool limitEnabled = true;
    int upperLimit = 80;
    EngineMode::Kind mode = EngineMode::Kind::normal;
    bool helperAvailable = false;
    HelperState::Kind helperState = HelperState::Kind::notInstalled;
    bool lowPowerMode = false;
    bool hasCompletedOnboarding = false;

    static StatusMenuState of(const AppModel& model);
};

/// The right-click menu of the status item, built anew for every click.
std::vector<StatusMenuRow> statusMenuRows(const StatusMenuState& state);

/// The fixed limits of the menu's charge-limit submenu.
inline constexpr int kMenuLimits[] = {60, 70, 80, 85, 90, 100};

}  // namespace halvex
