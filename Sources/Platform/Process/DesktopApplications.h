#pragma once

#include "Platform/Process/ProcFsProcessTable.h"
#include "Platform/Process/ProcessSignals.h"
#include "Platform/Process/RunningApplications.h"

namespace halvex {

/// Applications of a Linux desktop: the first process of each application
/// scope the session manager starts an app in. Asking one to quit is SIGTERM,
/// ending it SIGKILL.
class DesktopApplications final : public RunningApplications {
public:
    DesktopApplications(const ProcFsProcessTable& table, ProcessSignals& signals);
    bool isApplication(Pid pid) const override;
    void terminate(Pid pid) override;
    void forceTerminate(Pid pid) override;

private:
    const ProcFsProcessTable& table_;
    ProcessSignals& signals_;
};

}  // namespace halvex
