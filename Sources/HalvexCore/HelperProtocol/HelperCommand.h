#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace halvex {

/// The daemon protocol's commands; each travels as its wire name.
enum class HelperCommand {
    ping,
    status,
    smcRead,
    smcWrite,
    nativeSet,
    nativeEnable,
    nativeDisable,
    nativeClear,
    adapterCut,
    sleepDisabled,
    magsafeLED,
    lowPowerMode,
    heartbeat,
    shutdown,
};

/// Every command, in declaration order.
inline constexpr std::array<HelperCommand, 14> allHelperCommands = {
    HelperCommand::ping,          HelperCommand::status,      HelperCommand::smcRead,
    HelperCommand::smcWrite,      HelperCommand::nativeSet,   HelperCommand::nativeEnable,
    HelperCommand::nativeDisable, HelperCommand::nativeClear, HelperCommand::adapterCut,
    HelperCommand::sleepDisabled, HelperCommand::magsafeLED,  HelperCommand::lowPowerMode,
    HelperCommand::heartbeat,     HelperCommand::shutdown,
};

/// The command's name on the wire ("magsafeLED" keeps its lower-case s).
std::string_view wireName(HelperCommand command);

/// The command whose wire name is exactly `name` (case-sensitive), if any.
std::optional<HelperCommand> helperCommandNamed(std::string_view name);

}  // namespace halvex
