#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Halvex/Energy/ProcessSort.h"
#include "Halvex/Energy/ProcessUsage.h"
#include "Halvex/Processes/ActiveLimit.h"

namespace halvex {

/// What a row's usage chart plots: its recent values of one metric, right-aligned
/// on 45 slots, the cap of a limit on that metric, and the vertical scale.
struct UsageScale {
    /// The slots of the horizontal scale: 90 s of 2 s samples.
    static constexpr int slots = 45;
    /// Headroom over the higher of peak and cap.
    static constexpr double headroom = 1.15;

    std::vector<double> values;  ///< oldest first, at most `slots`
    int firstSlot = slots;       ///< the slot of `values.front()`; the newest sits at slots − 1
    double peak = 0;
    std::optional<double> capLine;  ///< in the metric's unit
    double top = 0;                 ///< the vertical scale runs 0 … top
    std::string caption;            ///< "Power, last 90 s"
    std::string peakText;           ///< "peak 1.2 W"

    static UsageScale make(const std::vector<ProcessUsage::Sample>& history, ProcessSort sort,
                           const std::optional<ActiveLimit>& limit);
    /// The smallest top of the scale, per metric: 0.05 W, 10 %, 1 MB.
    static double floor(ProcessSort sort);
};

/// What a limit badge says.
struct LimitBadgeLook {
    bool held = false;    ///< the pause symbol: not lifted and held back 1 % of the time or more
    bool lifted = false;  ///< drawn in the secondary colour instead of blue
    std::string text;

    static LimitBadgeLook make(const ActiveLimit& limit);
};

}  // namespace halvex
