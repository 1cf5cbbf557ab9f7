#pragma once

#include <optional>
#include <string_view>

namespace halvex {

/// How the pmset stand-in misbehaves, for tests of its callers.
enum class PmsetFault {
    none,
    /// Every run fails with exit status 1 and changes nothing.
    fail,
    /// `pmset -g` prints bytes that are not its report.
    garbage,
};

std::string_view pmsetFaultName(PmsetFault fault);
/// The fault named `name` ("none", "fail", "garbage"); absent for another name.
std::optional<PmsetFault> pmsetFaultNamed(std::string_view name);

/// The system's power settings that pmset switches, as the laptop keeps them.
struct PowerSettings {
    bool sleepDisabled = false;
    bool lowPowerMode = false;
    PmsetFault pmsetFault = PmsetFault::none;
};

}  // namespace halvex
