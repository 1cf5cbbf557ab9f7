/*
 * Turns figures and limits into the wording of the energy screen. EnergySummary::make fills the
 * summary card in one go, choosing between a memory version and a power version and leaving out
 * facts that are missing or too small to matter. The EnergyTexts functions each build one text
 * from their arguments alone, so they can be called in any order. Number formatting is left to
 * EnergyFormat, fixedText and ThrottleSpec. Row texts change their wording once a row stands for
 * two or more processes.
 */
#include "Halvex/Energy/EnergyTexts.h"

#include <algorithm>

#include "Halvex/Energy/EnergyFormat.h"
#include "Halvex/Processes/NumberText.h"

namespace halvex {

EnergySummary EnergySummary::make(const Inputs& in) {
    // Sorting by CPU shares the power version of the card; only the memory sort has its own.
    const bool memory = in.sort == ProcessSort::memory;
    EnergySummary summary;
    summary.label = memory ? "memory footprint" : "CPU power";
    // Memory in use over memory installed, or CPU over the highest cap: 200 of 800 percent gives
    // 0.25. A total of zero or less gives 0 instead of a division by zero.
    summary.fill = memory ? (in.installedMB > 0 ? in.totalMemoryMB / in.installedMB : 0)
                          : (in.maxCap > 0 ? in.totalCPU / in.maxCap : 0);
    // Label and fill are already set here, so an unloaded card still has both, while detail and
    // caption stay empty.
    if (!in.loaded) {
        summary.value = "\u2013";
        return summary;
    }
    if (memory) {
        summary.value = EnergyFormat::memory(in.totalMemoryMB);
        summary.detail = "of " + EnergyFormat::memory(in.installedMB) + " installed";
        // Swap under 1 MB is worded as none, so a trace of it is not reported as a figure.
        summary.caption =
            "Your own apps and processes, compressed and swapped memory included. " +
            (in.swapMB >= 1 ? EnergyFormat::memory(in.swapMB) + " is in swap." : "Nothing is in swap.");
        return summary;
    }
    summary.value = EnergyFormat::watts(in.totalWatts);
    summary.detail = EnergyFormat::percent(in.totalCPU) + " of " + EnergyFormat::percent(in.maxCap) + " CPU";
    std::vector<std::string> parts;
    // The threshold drops readings too small for a meaningful share and also keeps the divisor
    // above zero.
    if (in.systemPowerWatts && *in.systemPowerWatts > 0.5) {
        // Capped at 100 percent, since the summed app power can exceed the system reading: 6 W
        // against 5 W shows 100, and 3 W against 12 W shows 25.
        const double share = std::min(in.totalWatts / *in.systemPowerWatts, 1.0) * 100;
        parts.push_back("About " + EnergyFormat::percent(share) + " of the " +
                        fixedText(*in.systemPowerWatts, 1) + " W this Mac is drawing");
    }
    // Drain is told only on battery power, and only from half a percent per hour up.
    if (!in.pluggedIn && in.batteryPercentPerHour && *in.batteryPercentPerHour >= 0.5) {
        parts.push_back(EnergyFormat::percent(*in.batteryPercentPerHour) + " of the battery per hour");
    }
    // With no facts to tell, the caption stays unset rather than becoming a lone full stop.
    if (!parts.empty()) {
        std::string caption = parts.front();
        for (std::size_t index = 1; index < parts.size(); ++index) caption += " \u00b7 " + parts[index];
        summary.caption = caption + ".";
    }
    return summary;
}

std::string EnergyTexts::footerStatus(const std::vector<ActiveLimit>& limits, ProcessGrouping grouping) {
    if (limits.empty()) {
        return grouping == ProcessGrouping::apps ? "Apps, helpers included" : "Every process on its own";
    }
    // A limit counts as slowing only while it is not lifted and holds back at least 1 percent.
    // Three limits with one such give "3 limited · 1 being slowed"; with none, the second half is
    // left out.
    const auto slowed = std::count_if(limits.begin(), limits.end(), [](const ActiveLimit& limit) {
        return !limit.lifted && limit.heldPercent >= 1;
    });
    std::string text = std::to_string(limits.size()) + " limited";
    if (slowed > 0) text += " \u00b7 " + std::to_string(slowed) + " being slowed";
    return text;
}

std::string EnergyTexts::rulesTitle(std::size_t savedRules) {
    return savedRules == 0 ? "Rules" : "Rules (" + std::to_string(savedRules) + ")";
}

std::string EnergyTexts::groupingHelp(ProcessGrouping grouping) {
    return grouping == ProcessGrouping::apps
               ? "Showing each app with its helper processes added up. Click to list every process on its "
                 "own."
               : "Showing every process on its own. Click to add helpers up under their app.";
}

std::string EnergyTexts::subtitle(const ProcessUsage& row) {
    // A single process has room for the word "CPU"; a group drops it and ends with its process
    // count instead.
    if (row.processCount < 2)
        return EnergyFormat::percent(row.cpuPercent) + " CPU \u00b7 " + EnergyFormat::memory(row.memoryMB);
    return EnergyFormat::percent(row.cpuPercent) + " \u00b7 " + EnergyFormat::memory(row.memoryMB) +
           " \u00b7 " + std::to_string(row.processCount) + " proc";
}

std::string EnergyTexts::value(const ProcessUsage& row, ProcessSort sort) {
    switch (sort) {
        case ProcessSort::energy:
            return EnergyFormat::watts(row.watts);
        case ProcessSort::cpu:
            return EnergyFormat::percent(row.cpuPercent);
        case ProcessSort::memory:
            return EnergyFormat::memory(row.memoryMB);
    }
    return {};
}

std::string EnergyTexts::quitHelp(const ProcessUsage& row) {
    if (row.processCount < 2) return "Quit " + row.name;
    // One is taken off for the process the row is named after: a row of four reads "its 3 helper
    // processes" here but "Quit all 4" in quitLabel.
    return "Quit " + row.name + " and its " + std::to_string(row.processCount - 1) + " helper processes";
}

std::string EnergyTexts::quitLabel(const ProcessUsage& row) {
    return row.processCount < 2 ? "Quit" : "Quit all " + std::to_string(row.processCount);
}

std::string EnergyTexts::quitOutcome(const ProcessUsage& row, bool force) {
    return row.name + (force ? " force quit" : " quit");
}

std::string EnergyTexts::forceHelp(const ProcessUsage& row) {
    return row.processCount < 2 ? "Force quit: unsaved work is lost"
                                : "Force quit the app and every helper: unsaved work is lost";
}

std::optional<std::string> EnergyTexts::batteryFact(std::optional<double> percentPerHour) {
    if (!percentPerHour) return std::nullopt;
    // From 0.05 up, one decimal rounds to at least 0.1. Anything lower, zero included, gets the
    // "<0.1" text so that the fact never reads "0.0%/h".
    if (*percentPerHour >= 0.05) return fixedText(*percentPerHour, 1) + "%/h";
    return "<0.1%/h";
}

std::string EnergyTexts::busiestHeading(const ProcessUsage& row) {
    return "Busiest of its " + std::to_string(row.processCount) + " processes";
}

std::string EnergyTexts::limitButton(const std::optional<ActiveLimit>& limit) {
    if (!limit) return "Limit";
    // Kinds that carry a number show it, a cap in percent and a power limit as watts text; the
    // other two show a fixed word.
    switch (limit->spec.kind) {
        case ThrottleKind::efficiency:
            return "E-cores";
        case ThrottleKind::cap:
            return std::to_string(limit->spec.cap) + "%";
        case ThrottleKind::power:
            return ThrottleSpec::wattsText(limit->spec.milliwatts);
        case ThrottleKind::pause:
            return "pauses";
    }
    return "Limit";
}

}  // namespace halvex
