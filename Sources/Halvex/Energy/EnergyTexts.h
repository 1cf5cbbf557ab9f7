#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Halvex/Energy/ProcessGrouping.h"
#include "Halvex/Energy/ProcessSort.h"
#include "Halvex/Energy/ProcessUsage.h"
#include "Halvex/Processes/ActiveLimit.h"

namespace halvex {

/// What the energy screen's summary card shows, decided from the monitor's totals.
struct EnergySummary {
    /// The figures the card reads.
    struct Inputs {
        ProcessSort sort = ProcessSort::energy;
        bool loaded = false;
        double totalWatts = 0;
        double totalCPU = 0;
        double totalMemoryMB = 0;
        double swapMB = 0;
        std::optional<double> systemPowerWatts;
        bool pluggedIn = false;
        /// The share of the battery `totalWatts` drains in an hour, when it can be told.
        std::optional<double> batteryPercentPerHour;
        double installedMB = 0;
        double maxCap = 100;
    };

    std::string value;   ///< "–" until the first sample
    std::string label;   ///< "memory footprint" or "CPU power"
    std::string detail;  ///< empty until the first sample
    double fill = 0;     ///< the load bar's fraction, unclamped
    std::optional<std::string> caption;

    static EnergySummary make(const Inputs& inputs);
};

/// The texts of the energy screen and its rows that depend on figures.
class EnergyTexts {
public:
    EnergyTexts() = delete;

    /// The footer's status: the limits and how many are slowing their processes, else the grouping.
    static std::string footerStatus(const std::vector<ActiveLimit>& limits, ProcessGrouping grouping);
    /// "Rules", or "Rules (n)" with saved rules.
    static std::string rulesTitle(std::size_t savedRules);
    /// The grouping button's help for the grouping in force.
    static std::string groupingHelp(ProcessGrouping grouping);

    /// The line under a row's name.
    static std::string subtitle(const ProcessUsage& row);
    /// The row's value of the metric `sort`.
    static std::string value(const ProcessUsage& row, ProcessSort sort);
    /// "Quit <name>", with its helper processes counted.
    static std::string quitHelp(const ProcessUsage& row);
    /// "Quit" or "Quit all <n>".
    static std::string quitLabel(const ProcessUsage& row);
    static std::string forceHelp(const ProcessUsage& row);
    /// What a quit that was sent tells: "bash quit", "bash force quit".
    static std::string quitOutcome(const ProcessUsage& row, bool force);
    /// The Battery fact, when the rate per hour can be told.
    static std::optional<std::string> batteryFact(std::optional<double> percentPerHour);
    /// "Busiest of its <n> processes".
    static std::string busiestHeading(const ProcessUsage& row);
    /// The limit button's text: "Limit", or the limit's kind.
    static std::string limitButton(const std::optional<ActiveLimit>& limit);
};

}  // namespace halvex
