#pragma once

#include <optional>
#include <string>

namespace halvex {

/// The system's version tool, "/usr/bin/sw_vers" under the root prefix.
struct SystemVersionTool {
    /// The product version it prints ("15.0.0"); none when it cannot be run or does not
    /// answer within `timeLimit` seconds. Waits for the tool: not on the main thread.
    static std::optional<std::string> productVersion();

    static constexpr double timeLimit = 10;
};

}  // namespace halvex
