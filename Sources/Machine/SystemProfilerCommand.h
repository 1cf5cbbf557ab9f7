#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "Machine/MachineStatus.h"

namespace halvex {

/// The system profiler's stand-in: `system_profiler SPPowerDataType` prints the running
/// laptop's power report in the real tool's shape; other data types print nothing.
class SystemProfilerCommand {
public:
    SystemProfilerCommand(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

    /// Runs with the arguments after the program name; the exit status.
    int run(const std::vector<std::string>& args);

    /// The power report of a laptop in `status`.
    static std::string powerReport(const MachineStatus& status);

private:
    std::ostream& out_;
    std::ostream& err_;
};

}  // namespace halvex
