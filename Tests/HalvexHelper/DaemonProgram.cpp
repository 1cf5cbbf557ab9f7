#include "DaemonProgram.h"

#include <fstream>
#include <iterator>
#include <optional>

#include "HalvexCore/HelperProtocol/HelperClient.h"
#include "HalvexCore/HelperProtocol/HelperCommand.h"
#include "HalvexCore/Logger/HXLog.h"
#include "Support/PollUntil.h"

namespace halvex::test {

#ifdef HALVEX_HELPER_PROGRAM
SpawnedProcess startDaemon(const std::string& root, bool asNobody) {
    SpawnedProcess::Options options;
    options.environment = {"HALVEX_ROOT=" + root};
    if (asNobody) {
        return SpawnedProcess(
            "/usr/bin/setpriv",
            {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", HALVEX_HELPER_PROGRAM}, options);
    }
    return SpawnedProcess(HALVEX_HELPER_PROGRAM, {"com.halvex.helper"}, options);
}
#endif

bool waitUntilServing() {
    return pollUntil(faultSeconds, [] { return HelperClient().ping(); });
}

void disableSleep() {
    HelperClient().call(HelperCommand::sleepDisabled, std::nullopt, std::nullopt, std::nullopt, true,
                        faultSeconds);
}

std::string logText() {
    std::ifstream file(HXLog::filePath());
    return std::string(std::istreambuf_iterator<char>(file), {});
}

bool logHolds(const std::string& message) {
    return logText().find("] " + message + "\n") != std::string::npos;
}

}  // namespace halvex::test
