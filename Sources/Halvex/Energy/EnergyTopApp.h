#pragma once

#include <string>

#include "Platform/Process/ProcessTable.h"

namespace halvex {

/// One of the apps drawing the most CPU power. Its identity is `pid`.
struct EnergyTopApp {
    Pid pid = 0;  ///< the application's pid, which is its root
    std::string name;
    std::string path;      ///< where the application is installed
    double watts = 0;      ///< rounded to 0.1 W
    std::string iconName;  ///< an icon theme name; empty without one
    bool operator==(const EnergyTopApp&) const = default;
};

}  // namespace halvex
