#pragma once

#include <string>
#include <vector>

#include "Platform/Process/ProcessTable.h"

namespace halvex {

/// The processes a Linux desktop session cannot live without: its service
/// manager, its login leader, the compositor or X server, the message bus and
/// the audio server.
class DesktopSession {
public:
    /// Executable names of such processes, in a fixed order.
    static const std::vector<std::string>& criticalNames();

    /// Such processes found from the session itself, whatever their names: the
    /// login session's leader (outside a login session, this process's session
    /// leader) and the processes that serve the display, bus and audio sockets.
    /// `procRoot` is where the process file system is mounted.
    static std::vector<Pid> findCriticalPids(const std::string& procRoot = "/proc");
};

}  // namespace halvex
