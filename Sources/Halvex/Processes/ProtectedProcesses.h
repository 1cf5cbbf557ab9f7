#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Platform/Process/ProcessTable.h"

namespace halvex {

/// The processes that are never limited, stopped or quit: those that keep the
/// desktop running, and this application itself.
class ProtectedProcesses {
public:
    /// Protected executable names, compared exactly: the desktop's own and this
    /// application's, then those of a Linux desktop session.
    static const std::vector<std::string>& names();
    /// Whether an executable name is protected.
    static bool isProtectedName(std::string_view executableName);
    /// Whether a process is protected: a vital process of the session by pid, or
    /// by its executable name.
    static bool isProtected(Pid pid, const ProcessTable& table = ProcessTable::system());
};

}  // namespace halvex
