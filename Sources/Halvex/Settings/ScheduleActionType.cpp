/*
 * Translates schedule actions to and from their stored names, gives their display text and tells
 * which of them take a number. ScheduleTask writes and reads the stored names, so changing one
 * makes tasks saved under the old name unreadable. Reading searches allScheduleActionTypes through
 * rawValue(), so both have to know a new action.
 */
#include "Halvex/Settings/ScheduleActionType.h"

#include "Halvex/Settings/JsonField.h"

namespace halvex {

std::string_view rawValue(ScheduleActionType action) {
    switch (action) {
        case ScheduleActionType::setLimit:
            return "setLimit";
        case ScheduleActionType::topUp:
            return "topUp";
        case ScheduleActionType::discharge:
            return "discharge";
        case ScheduleActionType::calibrate:
            return "calibrate";
        case ScheduleActionType::limitOff:
            return "limitOff";
    }
    return "setLimit";
}

std::optional<ScheduleActionType> scheduleActionType(std::string_view raw) {
    return caseNamed(allScheduleActionTypes, raw);
}

std::string_view title(ScheduleActionType action) {
    switch (action) {
        case ScheduleActionType::setLimit:
            return "Set charge limit";
        case ScheduleActionType::topUp:
            return "Full charge to 100%";
        case ScheduleActionType::discharge:
            return "Discharge";
        case ScheduleActionType::calibrate:
            return "Start calibration";
        case ScheduleActionType::limitOff:
            return "Turn charge limit off";
    }
    return {};
}

// The other three actions ignore the number, yet ScheduleTask still stores it for them and
// requires it when reading.
bool usesValue(ScheduleActionType action) {
    return action == ScheduleActionType::setLimit || action == ScheduleActionType::discharge;
}

}  // namespace halvex
