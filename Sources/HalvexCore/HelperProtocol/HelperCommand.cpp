/*
 * Maps commands to their wire names and back. The switch in wireName is the only table of names:
 * helperCommandNamed searches it by way of allHelperCommands, so a renamed command changes in both
 * directions at once.
 */
#include "HalvexCore/HelperProtocol/HelperCommand.h"

namespace halvex {

std::string_view wireName(HelperCommand command) {
    switch (command) {
        case HelperCommand::ping:
            return "ping";
        case HelperCommand::status:
            return "status";
        case HelperCommand::smcRead:
            return "smcRead";
        case HelperCommand::smcWrite:
            return "smcWrite";
        case HelperCommand::nativeSet:
            return "nativeSet";
        case HelperCommand::nativeEnable:
            return "nativeEnable";
        case HelperCommand::nativeDisable:
            return "nativeDisable";
        case HelperCommand::nativeClear:
            return "nativeClear";
        case HelperCommand::adapterCut:
            return "adapterCut";
        case HelperCommand::sleepDisabled:
            return "sleepDisabled";
        case HelperCommand::magsafeLED:
            return "magsafeLED";
        case HelperCommand::lowPowerMode:
            return "lowPowerMode";
        case HelperCommand::heartbeat:
            return "heartbeat";
        case HelperCommand::shutdown:
            return "shutdown";
    }
    // Reached only by a value outside the enumeration, since every enumerator returns above.
    return "";
}

std::optional<HelperCommand> helperCommandNamed(std::string_view name) {
    // Whole names are compared, case included: "magsafeLED" finds its command, "magSafeLED" finds
    // none. A command left out of allHelperCommands would have a wire name but never be found
    // here.
    for (const HelperCommand command : allHelperCommands) {
        if (wireName(command) == name) return command;
    }
    return std::nullopt;
}

}  // namespace halvex
