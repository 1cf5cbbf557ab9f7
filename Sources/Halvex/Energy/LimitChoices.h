#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Halvex/Energy/ProcessSort.h"
#include "Halvex/Energy/ProcessUsage.h"
#include "Halvex/Processes/ActiveLimit.h"

namespace halvex {

/// The limit editor's decisions: the kinds it offers, the caps it suggests, the
/// slider's steps and the notes, for one process and the limit that covers it.
class LimitChoices {
public:
    LimitChoices() = delete;

    /// The chips after "Off": E-cores, the metric's cap, then the own limit's kind when not yet there.
    static std::vector<ThrottleKind> kinds(ProcessSort sort, const std::optional<ActiveLimit>& own);
    /// "E-cores", "CPU cap", "Power cap", "Pause in back".
    static std::string chipTitle(ThrottleKind kind);

    /// A CPU cap about half of what the process uses, from `steps` (ascending).
    static std::int64_t suggestedCap(double cpuPercent, const std::vector<std::int64_t>& steps);
    /// A power cap about half of what the process draws, from `steps` (ascending).
    static std::int64_t suggestedPower(double watts, const std::vector<std::int64_t>& steps);

    /// The limit that choosing `kind` applies: the own limit's values carried over,
    /// with a suggested cap when the kind changes to a cap.
    static ThrottleSpec specFor(ThrottleKind kind, const ProcessUsage& process,
                                const std::optional<ActiveLimit>& own);

    /// The step nearest to `value`; the lower one on a tie.
    static std::size_t nearestStep(const std::vector<std::int64_t>& steps, std::int64_t value);
    /// The step a slider at `position` stands on: rounded, then kept within the steps.
    static std::int64_t stepAt(const std::vector<std::int64_t>& steps, double position);

    /// ", shared by all <n> processes" for a row of several processes, else empty.
    static std::string shared(int processCount);
    /// The paragraph under the chips.
    static std::string note(const std::optional<ActiveLimit>& own, const std::optional<ActiveLimit>& limit,
                            ProcessSort sort, int processCount);
};

}  // namespace halvex
