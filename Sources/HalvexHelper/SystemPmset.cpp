#include "HalvexHelper/SystemPmset.h"

#include "HalvexHelper/HelperFailure.h"
#include "Platform/RootPrefix.h"
#include "Platform/Subprocess.h"

namespace halvex {

PmsetOutput SystemPmset::run(const std::vector<std::string>& arguments) {
    Subprocess::Options options;
    options.captureOutput = true;
    // pmset -g prints a screenful; nothing the daemon reads lies past the first lines.
    options.outputLimit = 64 * 1024;
    const SubprocessResult result =
        Subprocess::run(RootPrefix::resolve("/usr/bin/pmset"), arguments, options);
    if (!result.launched) throw HelperFailure(result.launchErrorText);
    return PmsetOutput{result.exitStatus, result.output};
}

}  // namespace halvex
