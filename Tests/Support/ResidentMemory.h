#pragma once

#include <fstream>
#include <functional>
#include <string>

namespace halvex::test {

/// A figure of this process's status in KiB ("VmRSS:", "VmHWM:"); -1 when it has none.
inline long statusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
    }
    return -1;
}

/// How far the resident memory rose above what it was while `work` ran, in KiB.
inline long peakGrowthKiB(const std::function<void()>& work) {
    // Writing 5 to clear_refs starts the high-water mark afresh from the memory resident now.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = statusKiB("VmRSS:");
    work();
    return statusKiB("VmHWM:") - before;
}

}  // namespace halvex::test
