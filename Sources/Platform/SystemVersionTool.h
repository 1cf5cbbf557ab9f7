#pragma once

#include <optional>
#include <string>

namespace halvex {

/// The system's version tool, "/usr/bin/sw_vers" under the root prefix.
struct SystemVersionTool {
    /// The product version it prints ("15.0.0"); none when it cannot be run.
    static std::optional<std::string> productVersion();
};

}  // namespace halvex
