/*
 * Keeps the energy list steady while one row is open. Opening a row stores the order on screen and
 * the start time of its process; `rows` then sorts later lists by that order and adds the open row
 * back if it dropped out. `published` must see new lists for the remembered figures to stay
 * current.
 */
#include "Halvex/Energy/EnergyListOrder.h"

#include <algorithm>
#include <utility>

namespace halvex {

EnergyListOrder::EnergyListOrder(StartTime startTime) : startTime_(std::move(startTime)) {}

double EnergyListOrder::metric(const ProcessUsage& row, ProcessSort sort) {
    switch (sort) {
        case ProcessSort::energy:
            return row.watts;
        case ProcessSort::cpu:
            return row.cpuPercent;
        case ProcessSort::memory:
            return row.memoryMB;
    }
    return 0;
}

double EnergyListOrder::peak(const std::vector<ProcessUsage>& rows, ProcessSort sort) {
    if (rows.empty()) return 1;
    double largest = metric(rows.front(), sort);
    // Dividing by the result gives bar lengths: with 2 and 8 watts the peak is 8, so the first bar
    // fills a quarter.
    for (const auto& row : rows) largest = std::max(largest, metric(row, sort));
    // A NaN figure must not reach the bars' division either.
    return largest >= 0.0001 ? largest : 0.0001;
}

bool EnergyListOrder::rememberedAlive() const {
    if (!lastExpanded_ || !expandedStart_ || !startTime_) return false;
    // A vanished process yields no start time and a reused pid yields a different one, so neither
    // matches.
    return startTime_(lastExpanded_->pid) == expandedStart_;
}

std::vector<ProcessUsage> EnergyListOrder::rows(const std::vector<ProcessUsage>& published) const {
    // After `unfreeze` a row may be open with no stored order; the published order then applies as
    // it is.
    if (!expanded_ || frozenOrder_.empty()) return published;
    std::vector<ProcessUsage> list = published;
    const Pid open = *expanded_;
    const bool isPublished =
        std::any_of(list.begin(), list.end(), [open](const ProcessUsage& row) { return row.pid == open; });
    if (!isPublished && lastExpanded_ && lastExpanded_->pid == open && rememberedAlive()) {
        list.push_back(*lastExpanded_);
    }

    std::vector<std::pair<std::size_t, std::size_t>> keyed;  // key, index in `list`
    keyed.reserve(list.size());
    for (std::size_t index = 0; index < list.size(); ++index) {
        const auto frozen = std::find(frozenOrder_.begin(), frozenOrder_.end(), list[index].pid);
        // Newcomers get keys past the stored ones. With stored pids 10, 20, 30 and a list of 40,
        // 30, 10, 20, the keys are 3, 2, 0, 1 and the result is 10, 20, 30, 40.
        const std::size_t key = frozen != frozenOrder_.end() ? std::size_t(frozen - frozenOrder_.begin())
                                                             : frozenOrder_.size() + index;
        keyed.emplace_back(key, index);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& left, const auto& right) { return left.first < right.first; });
    std::vector<ProcessUsage> ordered;
    ordered.reserve(list.size());
    for (const auto& entry : keyed) ordered.push_back(std::move(list[entry.second]));
    return ordered;
}

void EnergyListOrder::toggle(const ProcessUsage& row, const std::vector<ProcessUsage>& published) {
    if (expanded_ == row.pid) {
        expanded_.reset();
        frozenOrder_.clear();
        return;
    }
    expanded_ = row.pid;
    std::vector<Pid> order;
    // Runs before the old order is replaced, so switching straight from one open row to another
    // keeps the places on screen.
    for (const auto& shown : rows(published)) order.push_back(shown.pid);
    frozenOrder_ = std::move(order);
    lastExpanded_ = row;
    expandedStart_ = startTime_ ? startTime_(row.pid) : std::nullopt;
}

void EnergyListOrder::published(const std::vector<ProcessUsage>& published) {
    if (!expanded_) return;
    for (const auto& row : published) {
        if (row.pid == *expanded_) {
            lastExpanded_ = row;
            return;
        }
    }
}

void EnergyListOrder::collapse() {
    expanded_.reset();
    frozenOrder_.clear();
}

}  // namespace halvex
