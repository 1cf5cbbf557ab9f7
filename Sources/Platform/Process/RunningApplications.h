#pragma once

#include "Platform/Process/ProcessTable.h"

namespace halvex {

/// The desktop's running applications, as far as quitting one needs them.
class RunningApplications {
public:
    virtual ~RunningApplications() = default;
    /// Whether `pid` is a running application the desktop launched (not one of its helpers).
    virtual bool isApplication(Pid pid) const = 0;
    /// Asks the application to quit; it may decline. The outcome is not reported.
    virtual void terminate(Pid pid) = 0;
    /// Ends the application at once. The outcome is not reported.
    virtual void forceTerminate(Pid pid) = 0;

    /// The applications of the user's desktop session.
    static RunningApplications& system();
};

}  // namespace halvex
