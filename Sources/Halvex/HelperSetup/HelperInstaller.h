#pragma once

#include <string>

namespace halvex {

/// The daemon's installation as the application sees it.
class HelperInstaller {
public:
    HelperInstaller() = delete;

    /// The daemon's launchd job file (under the root prefix): the key of every
    /// background-approval query. Worked out once.
    static const std::string& daemonPlist();
};

}  // namespace halvex
