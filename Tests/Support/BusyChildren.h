#pragma once

#include <string>
#include <vector>

#include "Platform/Process/PidFd.h"
#include "Platform/Process/ProcessTable.h"
#include "Support/SpawnedProcess.h"
#include "Support/TempDirectory.h"

namespace halvex::test {

/// Busy processes under names of their own ("hx-busy-N", each reading /dev/zero through a
/// copy of sha256sum), at the lowest priority so that the machine they share stays usable.
/// They end with the object.
class BusyChildren {
public:
    /// Whose children they are.
    enum class Parent {
        /// This process's: a process tree groups them under it.
        thisProcess,
        /// Nobody's that is listed (orphaned at once, as if the system had started them):
        /// each is an application of its own in a process tree.
        none,
    };

    explicit BusyChildren(int count, Parent parent = Parent::thisProcess);
    ~BusyChildren();
    BusyChildren(const BusyChildren&) = delete;
    BusyChildren& operator=(const BusyChildren&) = delete;

    std::vector<Pid> pids;

private:
    /// The process whose executable is `program`, waited for (10 s at most); 0 when none.
    static Pid findRunning(const std::string& program);
    void start(int count, Parent parent);
    void stopOrphans();

    TempDirectory folder_;
    std::vector<SpawnedProcess> children_;
    std::vector<PidFd> orphans_;
};

}  // namespace halvex::test
