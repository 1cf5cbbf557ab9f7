#pragma once

#include <string>

#include "Platform/Process/ProcessTable.h"

namespace halvex {

/// The user's service manager. A desktop session stops an application by killing its
/// whole control group; a process the application starts to outlive it asks the manager
/// for a transient scope, a control group of its own, so that it is not killed with it.
class ServiceManager {
public:
    virtual ~ServiceManager() = default;

    /// Asks for the transient scope `unit` (a name ending in ".scope") holding `pid`,
    /// shown as `description`. 0 once the manager has taken the request, else the errno
    /// (among them ENOENT or ECONNREFUSED where no session bus or manager is reachable).
    virtual int startTransientScope(const std::string& unit, Pid pid, const std::string& description) = 0;

    /// The manager of this user's session, over the session bus.
    static ServiceManager& user();
};

}  // namespace halvex
