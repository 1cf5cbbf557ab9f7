#pragma once

#include <optional>
#include <string_view>

namespace halvex {

/// Reads whether system sleep is disabled from the output of `pmset -g`.
class PmsetSleepState {
public:
    PmsetSleepState() = delete;

    /// True exactly when the first line that mentions "SleepDisabled" ends in the field
    /// "1" (fields split at tabs, or at blanks when the line has no tab). Output that is
    /// not UTF-8 counts as empty, and so reads as false.
    static bool sleepDisabled(std::string_view output) { return read(output).value_or(false); }

    /// The same reading, but nothing when the output does not say: not UTF-8, no line
    /// that mentions "SleepDisabled", or no field on it.
    static std::optional<bool> read(std::string_view output);
};

}  // namespace halvex
