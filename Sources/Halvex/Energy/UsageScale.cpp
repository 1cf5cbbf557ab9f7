/*
 * Turns a row's history into what its usage chart draws, and a limit into what its badge says.
 * `UsageScale::make` picks one metric from the samples, places the values against the right edge,
 * and sets the vertical scale from the highest of the metric's floor, the peak and the cap line.
 * The cap line exists only when the limit acts on the metric shown, so a CPU cap leaves the power
 * chart without one.
 */
#include "Halvex/Energy/UsageScale.h"

#include <algorithm>

#include "Halvex/Energy/EnergyFormat.h"
#include "Halvex/Energy/EnergyTexts.h"

namespace halvex {
namespace {

double sampleValue(const ProcessUsage::Sample& sample, ProcessSort sort) {
    switch (sort) {
        case ProcessSort::energy:
            return sample.watts;
        case ProcessSort::cpu:
            return sample.cpuPercent;
        case ProcessSort::memory:
            return sample.memoryMB;
    }
    return 0;
}

const char* metricWord(ProcessSort sort) {
    switch (sort) {
        case ProcessSort::energy:
            return "Power";
        case ProcessSort::cpu:
            return "CPU";
        case ProcessSort::memory:
            return "Memory";
    }
    return "";
}

std::optional<double> capValue(ProcessSort sort, const std::optional<ActiveLimit>& limit) {
    // A lifted limit holds nothing back at the moment, so it draws no line.
    if (!limit || limit->lifted) return std::nullopt;
    if (sort == ProcessSort::cpu && limit->spec.kind == ThrottleKind::cap) return double(limit->spec.cap);
    if (sort == ProcessSort::energy && limit->spec.kind == ThrottleKind::power) {
        // The limit is kept in milliwatts but the chart plots watts: 1500 becomes 1.5.
        return double(limit->spec.milliwatts) / 1000.0;
    }
    return std::nullopt;
}

}  // namespace

double UsageScale::floor(ProcessSort sort) {
    switch (sort) {
        case ProcessSort::energy:
            return 0.05;
        case ProcessSort::cpu:
            return 10;
        case ProcessSort::memory:
            return 1;
    }
    return 1;
}

UsageScale UsageScale::make(const std::vector<ProcessUsage::Sample>& history, ProcessSort sort,
                            const std::optional<ActiveLimit>& limit) {
    UsageScale scale;
    // A longer history than the monitor keeps shows its newest part.
    const std::size_t skip = history.size() > std::size_t(slots) ? history.size() - slots : 0;
    for (std::size_t index = skip; index < history.size(); ++index) {
        scale.values.push_back(sampleValue(history[index], sort));
    }
    // Ten values start at slot 35 and end at 44; an empty history gives 45, one past the last
    // slot.
    scale.firstSlot = slots - int(scale.values.size());
    for (const double value : scale.values) scale.peak = std::max(scale.peak, value);
    scale.capLine = capValue(sort, limit);

    // The floor keeps the scale above zero for an idle or empty history, so tiny values do not
    // fill the chart. For CPU, a peak of 40 and a cap of 50 give 50 × 1.15 = 57.5; without either,
    // the floor gives 11.5.
    double top = floor(sort);
    if (scale.peak > 0) top = std::max(top, scale.peak);
    if (scale.capLine) top = std::max(top, *scale.capLine);
    scale.top = top * headroom;

    // Each value stands for 2 s, so a full 45 values read "last 90 s" and a younger row shows a
    // shorter span.
    scale.caption =
        std::string(metricWord(sort)) + ", last " + std::to_string(2 * scale.values.size()) + " s";
    switch (sort) {
        case ProcessSort::energy:
            scale.peakText = "peak " + EnergyFormat::watts(scale.peak);
            break;
        case ProcessSort::cpu:
            scale.peakText = "peak " + EnergyFormat::percent(scale.peak);
            break;
        case ProcessSort::memory:
            scale.peakText = "peak " + EnergyFormat::memory(scale.peak);
            break;
    }
    return scale;
}

LimitBadgeLook LimitBadgeLook::make(const ActiveLimit& limit) {
    LimitBadgeLook look;
    look.lifted = limit.lifted;
    look.held = !limit.lifted && limit.heldPercent >= 1;
    look.text = limit.lifted ? "in front" : EnergyTexts::limitButton(limit);
    return look;
}

}  // namespace halvex
