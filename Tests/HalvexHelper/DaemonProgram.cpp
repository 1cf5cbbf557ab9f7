#include "DaemonProgram.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "HalvexCore/HelperProtocol/HelperClient.h"
#include "HalvexCore/Logger/HXLog.h"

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
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (HelperClient().ping()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string logText() {
    std::ifstream file(HXLog::filePath());
    return std::string(std::istreambuf_iterator<char>(file), {});
}

bool logHolds(const std::string& message) {
    return logText().find("] " + message + "\n") != std::string::npos;
}

}  // namespace halvex::test
