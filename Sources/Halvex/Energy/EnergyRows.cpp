/*
 * Adds per-process rates up into rows, orders the rows, and turns the leading ones into records
 * for display. For the list, data passes through build, sort and shown; shown calls usage for each
 * row it keeps, and usage calls parts for the busiest members. Since shown takes rows in the order
 * given, sorting has to come first and with the same sort value. topApps is a separate path that
 * starts from the raw entries and does its own summing, filtering and ordering. Names and paths
 * are looked up only after the summing.
 */
#include "Halvex/Energy/EnergyRows.h"

#include <algorithm>
#include <cmath>

#include "Halvex/Processes/ProcessInfoReader.h"

namespace halvex {
namespace {

/// Whether `a` goes before `b` under `sort`; works for rows and for their members.
template <class Figures>
bool before(const Figures& a, const Figures& b, ProcessSort sort) {
    switch (sort) {
        case ProcessSort::energy:
            // Equal wattage, such as several idle processes at 0 W, falls back to CPU. Full
            // equality returns false both ways, as std::stable_sort requires.
            if (a.watts != b.watts) return a.watts > b.watts;
            return a.cpu > b.cpu;
        case ProcessSort::cpu:
            return a.cpu > b.cpu;
        case ProcessSort::memory:
            return a.memoryMB > b.memoryMB;
    }
    return false;
}

/// The bundle's name: its last path component without the extension.
std::string bundleName(const std::string& bundlePath) {
    std::string name = ProcessInfoReader::lastPathComponent(bundlePath);
    // "Mail.app" gives "Mail" and "a.b.app" gives "a.b". A dot in first place is no extension, so
    // ".tool" stays whole instead of becoming empty.
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

}  // namespace

// Only references are kept, so both arguments must outlive this object.
EnergyRows::EnergyRows(const ProcessTable& table, const RunningApplications& applications)
    : table_(table), applications_(applications) {}

std::vector<EnergyRow> EnergyRows::build(const std::vector<EnergyRaw>& latest, ProcessGrouping grouping) {
    std::vector<EnergyRow> rows;
    std::unordered_map<Pid, std::size_t> index;
    for (const EnergyRaw& raw : latest) {
        const Pid id = grouping == ProcessGrouping::apps ? raw.root : raw.pid;
        // The proposed position, rows.size(), is where a new row would land. For an id already
        // seen, try_emplace leaves the stored position alone.
        auto [slot, inserted] = index.try_emplace(id, rows.size());
        // One row per entry when grouping by processes, even for a pid listed twice.
        if (inserted || grouping == ProcessGrouping::processes) {
            // For a repeated pid this moves the stored position to the new row, so the figures
            // below are not added to the earlier one.
            slot->second = rows.size();
            rows.push_back(EnergyRow{
                id, 0, 0, 0, {}, grouping == ProcessGrouping::apps ? raw.rootStarted : raw.started});
        }
        // Taken after the push_back, which may reallocate and would leave an earlier reference
        // dangling.
        EnergyRow& row = rows[slot->second];
        // CPU is in percent of one core, so a sum may pass 100: members at 80 and 70 give a row of
        // 150.
        row.cpu += raw.cpu;
        row.watts += raw.watts;
        row.memoryMB += raw.memoryMB;
        row.members.push_back(raw);
    }
    return rows;
}

void EnergyRows::sort(std::vector<EnergyRow>& rows, ProcessSort sort) {
    std::stable_sort(rows.begin(), rows.end(),
                     [sort](const EnergyRow& a, const EnergyRow& b) { return before(a, b, sort); });
}

std::vector<ProcessUsage> EnergyRows::shown(const std::vector<EnergyRow>& sorted, ProcessSort sort,
                                            const std::unordered_map<Pid, EnergyHistory::Samples>& history,
                                            Pid self, std::size_t limit) const {
    std::vector<ProcessUsage> records;
    for (const EnergyRow& row : sorted) {
        // Counts records made, not rows visited, so skipping `self` costs no place: with a limit
        // of 2, the rows A, self, B yield A and B.
        if (records.size() >= limit) break;
        if (row.id == self) continue;
        const auto samples = history.find(row.id);
        records.push_back(usage(row, sort, samples != history.end() ? &samples->second : nullptr));
    }
    return records;
}

ProcessUsage EnergyRows::usage(const EnergyRow& row, ProcessSort sort,
                               const EnergyHistory::Samples* history) const {
    const auto application = applications_.application(row.id);
    ProcessUsage usage;
    usage.pid = row.id;
    usage.started = row.started;
    usage.path = ProcessInfoReader::path(row.id, table_);
    // An application without a name falls through to the path, and a process without a readable
    // path to its short name.
    if (application && !application->name.empty()) {
        usage.name = application->name;
    } else if (usage.path) {
        usage.name = ProcessInfoReader::lastPathComponent(*usage.path);
    } else {
        usage.name = ProcessInfoReader::shortName(row.id, table_);
    }
    usage.parts = parts(row, sort);
    if (application) {
        if (!application->bundleIdentifier.empty()) usage.bundleID = application->bundleIdentifier;
        usage.isApp = application->activationPolicy == ActivationPolicy::regular;
        usage.iconName = application->iconName;
    }
    usage.cpuPercent = row.cpu;
    usage.watts = row.watts;
    usage.memoryMB = row.memoryMB;
    usage.processCount = int(row.members.size());
    usage.memberPIDs.reserve(row.members.size());
    usage.memberStarts.reserve(row.members.size());
    // The two lists run in parallel: memberStarts[i] is the start time of memberPIDs[i], which
    // tells that process from a later one with the same pid.
    for (const EnergyRaw& member : row.members) {
        usage.memberPIDs.push_back(member.pid);
        usage.memberStarts.push_back(member.started);
    }
    if (history != nullptr) usage.history = *history;
    return usage;
}

std::vector<ProcessUsage::Part> EnergyRows::parts(const EnergyRow& row, ProcessSort sort) const {
    // A lone member would only repeat the row's own figures.
    if (row.members.size() < 2) return {};
    // Sorting a copy leaves the row's members in sampled order, which is the order usage lists
    // their pids in.
    std::vector<EnergyRaw> members = row.members;
    std::stable_sort(members.begin(), members.end(),
                     [sort](const EnergyRaw& a, const EnergyRaw& b) { return before(a, b, sort); });
    members.resize(std::min(members.size(), partCount));
    std::vector<ProcessUsage::Part> parts;
    parts.reserve(members.size());
    for (const EnergyRaw& member : members) {
        // Members carry their executable's name, never an application's.
        parts.push_back(
            {member.pid, ProcessInfoReader::executableName(member.pid, table_), member.cpu, member.memoryMB});
    }
    return parts;
}

EnergyRows::TopApps EnergyRows::topApps(const std::vector<EnergyRaw>& latest, Pid self) const {
    // The vector keeps roots in order of first appearance, which the map can't; the map only finds
    // a root's place in it.
    std::vector<std::pair<Pid, double>> sums;
    std::unordered_map<Pid, std::size_t> index;
    for (const EnergyRaw& raw : latest) {
        const auto [slot, inserted] = index.try_emplace(raw.root, sums.size());
        if (inserted) sums.emplace_back(raw.root, 0.0);
        sums[slot->second].second += raw.watts;
    }

    std::vector<EnergyTopApp> entries;
    for (const auto& [root, watts] : sums) {
        if (root == self) continue;
        const auto application = applications_.application(root);
        // Checked on the root after summing, so helpers count towards their app, and a root that
        // fails here drops out together with everything grouped under it.
        if (!application || application->activationPolicy != ActivationPolicy::regular ||
            application->bundlePath.empty()) {
            continue;
        }
        // Rounding comes before sorting, so the order matches the figures shown: 2.04 W and 1.96 W
        // both become 2.0 and are then ordered by name.
        entries.push_back(
            {root, application->name.empty() ? bundleName(application->bundlePath) : application->name,
             application->bundlePath, std::round(watts * 10.0) / 10.0, application->iconName});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const EnergyTopApp& a, const EnergyTopApp& b) {
        if (a.watts != b.watts) return a.watts > b.watts;
        return a.name < b.name;
    });

    TopApps result;
    // Counted before the resize cuts the list: five entries leave 2. The comparison keeps the
    // unsigned subtraction from wrapping when there are fewer than topAppCount.
    result.otherCount = int(entries.size() > topAppCount ? entries.size() - topAppCount : 0);
    entries.resize(std::min(entries.size(), topAppCount));
    result.top = std::move(entries);
    return result;
}

}  // namespace halvex
