#pragma once

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "Halvex/Processes/CapEngineCore.h"
#include "Support/RecordingProcessSignals.h"
#include "Support/ScriptedProcessControl.h"
#include "Support/ScriptedProcessTable.h"

namespace halvex::test {

/// Crash-guard slots in memory.
class MemoryGuardSlots final : public CrashGuardSlots {
public:
    std::array<Pid, capacity> slots{};
    std::vector<Stopped> stopped;
    std::vector<Banded> banded;
    int fills = 0;
    Pid guardianPid = 0;

    void fill(std::span<const Stopped> stoppedEntries, std::span<const Banded> bandedEntries) override {
        for (std::size_t k = 0; k < capacity; ++k)
            slots[k] = k < stoppedEntries.size() ? stoppedEntries[k].pid : 0;
        stopped.assign(stoppedEntries.begin(), stoppedEntries.end());
        banded.assign(bandedEntries.begin(), bandedEntries.end());
        ++fills;
    }
    Pid guardian() const override { return guardianPid; }

    /// The slots in use, in order.
    std::vector<Pid> used() const {
        std::vector<Pid> pids;
        for (const Pid pid : slots) {
            if (pid != 0) pids.push_back(pid);
        }
        return pids;
    }
};

/// A duty-cycle engine without its thread, over a scripted process table, on a
/// manual clock. Processes may be given a CPU demand; `simulate` then runs
/// pass after pass, and each process burns CPU at its demand while it is not
/// stopped, as a real one would.
class CapEngineFixture : public ::testing::Test {
protected:
    static constexpr Pid self = 500;
    static constexpr double wattsPerCore = 4.0;
    static constexpr std::uint64_t millis = 1'000'000;

    /// Adds or replaces a process of this user.
    void put(ScriptedProcess process) {
        processes_[process.pid] = process;
        table.add(std::move(process));
    }
    /// The process exits and is reaped.
    void remove(Pid pid) {
        processes_.erase(pid);
        table.remove(pid);
    }
    /// Adds `seconds` of CPU time, and the energy that goes with it.
    void burn(Pid pid, double seconds) {
        ScriptedProcess& process = processes_.at(pid);
        const auto nanos = std::uint64_t(seconds * 1e9);
        process.counters.cpuTime += nanos;
        process.counters.energyNanojoules += std::uint64_t(double(nanos) * wattsPerCore);
        table.add(process);
    }
    void setCounters(Pid pid, std::uint64_t cpuTime) {
        ScriptedProcess& process = processes_.at(pid);
        process.counters.cpuTime = cpuTime;
        table.add(process);
    }

    std::uint64_t now() const { return core.now(); }
    /// Moves the clock to the engine-clock time `nanos` (never back).
    void advanceTo(std::uint64_t nanos) {
        // The manual clock keeps seconds in a double: nudge past any rounding short of the target.
        for (int tries = 0; tries < 8 && now() < nanos; ++tries) {
            clock->advance(double(nanos) / 1e9 - clock->uptime() + double(tries) * 1e-10);
        }
    }
    void advance(double seconds) { clock->advance(seconds); }

    /// One pass; processes with a demand burn CPU for the time until its wake,
    /// and the clock moves there.
    CapEngineCore::Pass passAndWait() {
        CapEngineCore::Pass pass = core.pass();
        if (pass.report) reports.push_back(*pass.report);
        const std::uint64_t from = now();
        const std::uint64_t to = std::max(pass.wake, from + 1);
        const double seconds = double(to - from) / 1e9;
        for (const auto& [pid, cores] : demand) {
            if (!isStopped(pid) && processes_.contains(pid)) burn(pid, cores * seconds);
        }
        advanceTo(to);
        return pass;
    }
    /// Runs passes for `seconds` of engine time.
    void simulate(double seconds) {
        const std::uint64_t end = now() + std::uint64_t(seconds * 1e9);
        while (now() < end) passAndWait();
    }
    /// Runs passes until `done` holds, for at most `seconds` of engine time; whether it held.
    bool passUntil(const std::function<bool()>& done, double seconds) {
        const std::uint64_t end = now() + std::uint64_t(seconds * 1e9);
        while (!done()) {
            if (now() >= end) return false;
            passAndWait();
        }
        return true;
    }

    /// Whether the last stop or continue `pid` received was a stop.
    bool isStopped(Pid pid) {
        const auto sent = signals.sent();
        for (; seen_ < sent.size(); ++seen_) {
            const auto& [target, signal] = sent[seen_];
            if (signal == SIGSTOP) stopped_[target] = true;
            if (signal == SIGCONT) stopped_[target] = false;
        }
        return stopped_[pid];
    }
    std::vector<int> signalsTo(Pid pid) const {
        std::vector<int> out;
        for (const auto& [target, signal] : signals.sent()) {
            if (target == pid) out.push_back(signal);
        }
        return out;
    }
    /// The pids that received `signal`, in order, from entry `from` of the record on.
    std::vector<Pid> receivers(int signal, std::size_t from = 0) const {
        std::vector<Pid> out;
        const auto sent = signals.sent();
        for (std::size_t i = from; i < sent.size(); ++i) {
            if (sent[i].second == signal) out.push_back(sent[i].first);
        }
        return out;
    }

    const CapEngineState& state(const std::string& id) const {
        const CapEngineState* found = core.state(id);
        if (found == nullptr) throw std::runtime_error("no group " + id);
        return *found;
    }

    ScriptedProcessTable table{self, 501};
    RecordingProcessSignals signals{table};
    ScriptedProcessControl control{table, signals};
    MemoryGuardSlots slots;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    CapEngineCore core{{table, signals, control, slots, clock}};
    /// Cores each process wants while it runs.
    std::map<Pid, double> demand;
    std::vector<CapEngineReport> reports;

private:
    std::map<Pid, ScriptedProcess> processes_;
    std::map<Pid, bool> stopped_;
    std::size_t seen_ = 0;
};

inline CapEngineGroup group(std::string id, std::vector<Pid> roots, LimitConfig config) {
    return CapEngineGroup{std::move(id), std::move(roots), config};
}

}  // namespace halvex::test
