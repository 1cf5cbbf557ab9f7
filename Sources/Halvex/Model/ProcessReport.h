#pragma once

#include <cstddef>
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

    /// The most bytes a report shows of one piece of outside text (a name, a path, an
    /// argument), its escapes counted; a cut ends in an ellipsis.
    static constexpr std::size_t longestOutsideText = 1024;
    /// The most bytes of the command line in the details; arguments past it are left out.
    static constexpr std::size_t longestCommand = 8192;
    /// The most bytes of the whole details text.
    static constexpr std::size_t longestCopy = 16384;

    /// A Markdown table of `rows` under two opening lines; `when` is the date text. Names and
    /// paths are escaped and bounded as in `details`.
    static std::string table(const std::vector<ProcessUsage>& rows, const BatterySnapshot& snapshot,
                             ProcessSort sort, const std::string& when, const LimitLookup& limitFor);
    /// The detail lines of one row, joined by line breaks; `started` formats a start date.
    /// Outside text is kept on its line: control characters, line separators and direction
    /// controls are shown as escapes ("\\n", "\\x1b", "\\u202e").
    static std::string details(const ProcessUsage& row, const ProcessInfoReader::Details& info,
                               const std::function<std::string(Pid)>& shortName,
                               const std::function<std::string(Date)>& started, const LimitLookup& limitFor);
};

}  // namespace halvex
