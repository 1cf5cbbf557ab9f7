#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Halvex/Energy/ProcessSort.h"
#include "Halvex/Energy/ProcessUsage.h"
#include "Halvex/Processes/ActiveLimit.h"
#include "Halvex/Processes/ProcessInfoReader.h"
#include "HalvexCore/Battery/BatterySnapshot.h"

namespace halvex {

/// The plain-text reports of process rows that the energy screen copies.
class ProcessReport {
public:
    using LimitLookup = std::function<std::optional<ActiveLimit>(Pid)>;

    ProcessReport() = delete;

    /// A Markdown table of `rows` under two opening lines; `when` is the date text.
    static std::string table(const std::vector<ProcessUsage>& rows, const BatterySnapshot& snapshot,
                             ProcessSort sort, const std::string& when, const LimitLookup& limitFor);
    /// The detail lines of one row, joined by line breaks; `started` formats a start date.
    static std::string details(const ProcessUsage& row, const ProcessInfoReader::Details& info,
                               const std::function<std::string(Pid)>& shortName,
                               const std::function<std::string(Date)>& started, const LimitLookup& limitFor);
};

}  // namespace halvex
