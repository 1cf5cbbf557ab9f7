#pragma once

#include <string>

namespace halvex {

/// The texts every energy view shows for a size or a power, in the C locale.
class EnergyFormat {
public:
    EnergyFormat() = delete;

    /// "512 MB" below 1024 MB, else "1.5 GB"; the unit is chosen on the value, not on its rounded text.
    static std::string memory(double megabytes);
    /// "994 mW" below 0.995 W, else "1.2 W".
    static std::string watts(double watts);
    /// printf's "%.0f%%": a whole percentage.
    static std::string percent(double value);
};

}  // namespace halvex
