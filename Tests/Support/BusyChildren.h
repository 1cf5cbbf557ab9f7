#pragma once

#include <string>
#include <vector>

#include "Platform/Process/ProcessTable.h"
#include "Support/SpawnedProcess.h"
#include "Support/TempDirectory.h"

namespace halvex::test {

/// Busy children under names of their own ("hx-busy-N", each reading /dev/zero through a
/// copy of sha256sum), at the lowest priority so that the machine they share stays usable.
/// They end with the object.
class BusyChildren {
public:
    explicit BusyChildren(int count);

    std::vector<Pid> pids;

private:
    TempDirectory folder_;
    std::vector<SpawnedProcess> children_;
};

}  // namespace halvex::test
