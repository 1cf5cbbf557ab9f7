#pragma once

#include <string>
#include <vector>

namespace halvex {

/// What one run of pmset gave back.
struct PmsetOutput {
    int exitStatus = 0;
    std::string standardOutput;
};

/// Runs the system's power-settings tool with an argument vector (never a shell string).
class PmsetTool {
public:
    virtual ~PmsetTool() = default;

    /// Runs pmset to its end; throws HelperFailure with the system's text when it cannot
    /// be launched.
    virtual PmsetOutput run(const std::vector<std::string>& arguments) = 0;
};

}  // namespace halvex
