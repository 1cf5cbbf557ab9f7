#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace halvex {

/// What a weekly scheduled task does when it fires.
enum class ScheduleActionType {
    setLimit,   ///< sets the upper limit from the task's value and turns the limit on
    topUp,      ///< starts a full charge
    discharge,  ///< starts a discharge to the task's value
    calibrate,  ///< starts a calibration
    limitOff,   ///< turns the charge limit off
};

/// Every action, in order.
inline constexpr std::array<ScheduleActionType, 5> allScheduleActionTypes = {
    ScheduleActionType::setLimit, ScheduleActionType::topUp, ScheduleActionType::discharge,
    ScheduleActionType::calibrate, ScheduleActionType::limitOff};

/// The action's raw value: its identity and its stored form (the case name).
std::string_view rawValue(ScheduleActionType action);
/// The action with exactly this raw value (letter case counts).
std::optional<ScheduleActionType> scheduleActionType(std::string_view raw);
/// The action's display text.
std::string_view title(ScheduleActionType action);
/// Whether a task of this action uses its value.
bool usesValue(ScheduleActionType action);

}  // namespace halvex
