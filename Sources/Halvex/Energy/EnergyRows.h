#pragma once

#include <unordered_map>
#include <vector>

#include "Halvex/Energy/EnergyHistory.h"
#include "Halvex/Energy/EnergyRaw.h"
#include "Halvex/Energy/EnergyTopApp.h"
#include "Halvex/Energy/ProcessGrouping.h"
#include "Halvex/Energy/ProcessSort.h"
#include "Halvex/Energy/ProcessUsage.h"
#include "Platform/Process/ProcessTable.h"
#include "Platform/Process/RunningApplications.h"

namespace halvex {

/// One row before it is shown: an app's processes added up, or one process.
struct EnergyRow {
    Pid id = 0;
    double cpu = 0;
    double watts = 0;
    double memoryMB = 0;
    std::vector<EnergyRaw> members;
    std::uint64_t started = 0;  ///< start time of `id` when sampled, µs since 1970; 0 when unknown
};

/// Turns a smoothed sample into what the energy screen and the top-apps card
/// show. Reads running applications and process paths at the moment it runs.
class EnergyRows {
public:
    /// The apps the top-apps card names.
    static constexpr std::size_t topAppCount = 3;
    /// The busiest members listed under an app row.
    static constexpr std::size_t partCount = 3;

    struct TopApps {
        std::vector<EnergyTopApp> top;
        int otherCount = 0;  ///< qualifying apps beyond `top`
    };

    EnergyRows(const ProcessTable& table, const RunningApplications& applications);

    /// Rows in the order their first entry appears in `latest`.
    static std::vector<EnergyRow> build(const std::vector<EnergyRaw>& latest, ProcessGrouping grouping);
    /// Stable: rows equal under the sort's keys keep their order.
    static void sort(std::vector<EnergyRow>& rows, ProcessSort sort);

    /// The first `limit` sorted rows other than `self`'s, as records.
    std::vector<ProcessUsage> shown(const std::vector<EnergyRow>& sorted, ProcessSort sort,
                                    const std::unordered_map<Pid, EnergyHistory::Samples>& history, Pid self,
                                    std::size_t limit) const;
    /// One row as a record, named after its running application, its path or its short name.
    ProcessUsage usage(const EnergyRow& row, ProcessSort sort, const EnergyHistory::Samples* history) const;
    /// The regular apps with a bundle drawing the most power, `self` never among them.
    TopApps topApps(const std::vector<EnergyRaw>& latest, Pid self) const;

private:
    std::vector<ProcessUsage::Part> parts(const EnergyRow& row, ProcessSort sort) const;

    const ProcessTable& table_;
    const RunningApplications& applications_;
};

}  // namespace halvex
