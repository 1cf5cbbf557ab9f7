#include "Halvex/Processes/ThrottleRecovery.h"

#include <csignal>
#include <limits>
#include <nlohmann/json.hpp>

namespace halvex {

ThrottleRecovery::ThrottleRecovery(Environment environment)
    : environment_(std::move(environment)), gate_(environment_.table, environment_.signals) {}

std::map<Pid, std::uint64_t> ThrottleRecovery::recoverable() const {
    std::map<Pid, std::uint64_t> out;
    const auto pids = environment_.defaults.jsonValue(pidsKey);
    if (!pids || !pids->is_array()) return out;

    // With the identity record, only a process with the recorded start time in the
    // recorded boot is acted on; a record from another boot names no process at all.
    const bool identified = environment_.defaults.contains(identityKey);
    const auto identity = environment_.defaults.jsonValue(identityKey);
    const nlohmann::json* started = nullptr;
    if (identity && identity->is_object()) {
        const auto boot = identity->find("boot");
        const auto starts = identity->find("started");
        if (boot != identity->end() && boot->is_string() && boot->get<std::string>() == environment_.bootId &&
            starts != identity->end() && starts->is_object()) {
            started = &*starts;
        }
    }
    if (identified && started == nullptr) return out;

    for (const nlohmann::json& value : *pids) {
        // Anything but an integer in the range of pids is skipped; kill(0) and
        // kill(1) would reach a process group or init.
        if (!value.is_number_integer()) continue;
        const bool inRange =
            value.is_number_unsigned()
                ? value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<Pid>::max())
                : value.get<std::int64_t>() >= 0 &&
                      value.get<std::int64_t>() <= std::numeric_limits<Pid>::max();
        if (!inRange) continue;
        const Pid pid = Pid(value.get<std::int64_t>());
        if (pid <= 1) continue;
        if (started == nullptr) {
            out.emplace(pid, 0);
            continue;
        }
        const auto recorded = started->find(std::to_string(pid));
        // A start time of 0 would prove nothing.
        const bool known = recorded != started->end() && recorded->is_number_integer() &&
                           (recorded->is_number_unsigned() ? recorded->get<std::uint64_t>() > 0
                                                           : recorded->get<std::int64_t>() > 0);
        if (known) out.emplace(pid, recorded->get<std::uint64_t>());
    }
    return out;
}

std::vector<Pid> ThrottleRecovery::recover() {
    std::vector<Pid> resumed;
    for (const auto& [pid, started] : recoverable()) {
        const auto basics = environment_.table.basics(pid);
        if (!basics || (started != 0 && basics->startedMicros != started)) continue;
        if (gate_.check(pid) != 0) continue;
        // Results are not looked at: whatever can be undone is.
        if (auto handle = environment_.control.attach(pid, basics->startedMicros))
            handle->setBackground(false);
        gate_.send(pid, SIGCONT);
        resumed.push_back(pid);
    }
    try {
        environment_.defaults.remove(pidsKey);
        environment_.defaults.remove(identityKey);
    } catch (const UserDefaultsError&) {
        // The record stays; the next launch finds the same processes, or none of them.
    }
    return resumed;
}

bool ThrottleRecovery::write(const std::set<Pid>& pids, const std::map<Pid, std::uint64_t>& started) {
    try {
        if (pids.empty()) {
            environment_.defaults.remove(pidsKey);
            environment_.defaults.remove(identityKey);
            return true;
        }
        nlohmann::json list = nlohmann::json::array();
        nlohmann::json starts = nlohmann::json::object();
        for (const Pid pid : pids) {
            list.push_back(pid);
            std::uint64_t micros = 0;
            if (const auto known = started.find(pid); known != started.end() && known->second != 0) {
                micros = known->second;
            } else if (const auto basics = environment_.table.basics(pid)) {
                micros = basics->startedMicros;
            }
            // A pid without a known start time is left out: it will not be recovered.
            if (micros != 0) starts[std::to_string(pid)] = micros;
        }
        // The identity first: a crash between the two writes leaves pids that are all checked.
        environment_.defaults.setJSON(identityKey, {{"boot", environment_.bootId}, {"started", starts}});
        environment_.defaults.setJSON(pidsKey, list);
        return true;
    } catch (const UserDefaultsError&) {
        return false;
    }
}

}  // namespace halvex
