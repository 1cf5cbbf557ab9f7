#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Halvex/Energy/EnergyMonitor.h"
#include "Platform/Clock.h"
#include "Platform/Dispatch/DrainedMainQueue.h"
#include "Platform/UserDefaults.h"
#include "Support/ScriptedProcessTable.h"
#include "Support/TempDirectory.h"

namespace halvex::test {

/// A desktop whose running applications a test writes down.
class ListedApplications final : public RunningApplications {
public:
    void add(RunningApplication application) { applications_[application.pid] = std::move(application); }
    void remove(Pid pid) { applications_.erase(pid); }

    bool isApplication(Pid pid) const override { return applications_.contains(pid); }
    void terminate(Pid) override {}
    void forceTerminate(Pid) override {}
    std::optional<RunningApplication> application(Pid pid) const override {
        const auto found = applications_.find(pid);
        if (found == applications_.end()) return std::nullopt;
        return found->second;
    }

private:
    std::map<Pid, RunningApplication> applications_;
};

/// A running application as the workspace would describe it.
inline RunningApplication application(Pid pid, std::string name, std::string bundlePath = "",
                                      std::string bundleIdentifier = "",
                                      ActivationPolicy policy = ActivationPolicy::regular,
                                      std::string iconName = "") {
    return RunningApplication{
        pid,   std::move(name), std::move(bundlePath), std::move(bundleIdentifier), std::move(iconName),
        policy};
}

/// An energy monitor over a scripted process table, a manual clock and a
/// drained main queue. CPU time counts in nanoseconds.
class EnergyFixture : public ::testing::Test {
protected:
    static constexpr Pid self = 500;
    static constexpr double second = 1e9;

    /// Creates the monitor (after the test has stored what it should read at start).
    EnergyMonitor& monitor() {
        if (!monitor_) monitor_ = std::make_unique<EnergyMonitor>(table, applications, defaults, clock, main);
        return *monitor_;
    }
    /// Starts the monitor and lets its baseline read run.
    void startMonitor() {
        monitor().start();
        monitor().queue().flush();
    }
    void destroyMonitor() { monitor_.reset(); }

    /// Adds a process that is its own root unless told otherwise.
    void addProcess(Pid pid, Pid ppid = 1, Pid responsible = 0, std::uint64_t started = 0) {
        processes[pid] = ScriptedProcess{.pid = pid,
                                         .ppid = ppid,
                                         .started = started != 0 ? started : std::uint64_t(pid) * 1000,
                                         .responsible = responsible,
                                         .path = "/usr/bin/proc" + std::to_string(pid),
                                         .name = "proc" + std::to_string(pid)};
        table.add(processes[pid]);
    }
    /// Adds CPU seconds and joules to a process's counters and sets its footprint.
    void burn(Pid pid, double cpuSeconds, double joules = 0, double memoryMiB = -1) {
        auto& counters = processes.at(pid).counters;
        counters.cpuTime += std::uint64_t(cpuSeconds * second);
        counters.energyNanojoules += std::uint64_t(joules * second);
        if (memoryMiB >= 0) counters.footprintBytes = std::uint64_t(memoryMiB * 1024 * 1024);
        table.add(processes.at(pid));
    }
    void removeProcess(Pid pid) {
        processes.erase(pid);
        table.remove(pid);
    }

    /// Lets queued reads run, moves the clock on and delivers what the sampler posts.
    std::size_t advance(double seconds) {
        monitor().queue().flush();
        clock->advance(seconds);
        monitor().queue().flush();
        return main->drain();
    }

    /// The row of `pid` in the latest smoothed sample.
    std::optional<EnergyRaw> latest(Pid pid) {
        for (const auto& raw : monitor().latest()) {
            if (raw.pid == pid) return raw;
        }
        return std::nullopt;
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<DrainedMainQueue> main = std::make_shared<DrainedMainQueue>(clock);
    ScriptedProcessTable table{self};
    ListedApplications applications;
    TempDirectory folder;
    UserDefaults defaults{folder.path()};
    std::map<Pid, ScriptedProcess> processes;

private:
    std::unique_ptr<EnergyMonitor> monitor_;
};

}  // namespace halvex::test
