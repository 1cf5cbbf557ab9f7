#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Halvex/Processes/ProcessThrottler.h"
#include "Platform/Dispatch/DrainedMainQueue.h"
#include "Support/RecordingProcessSignals.h"
#include "Support/ScriptedProcessControl.h"
#include "Support/ScriptedProcessTable.h"
#include "Support/ScriptedWorkspace.h"
#include "Support/TempDirectory.h"

namespace halvex::test {

/// An engine that only records what it is told, and hands out reports when a test says so.
class RecordingLimitEngine final : public LimitEngine {
public:
    void setOnStats(std::function<void(const CapEngineReport&)> onStats) override {
        std::lock_guard lock(mutex_);
        onStats_ = std::move(onStats);
    }
    void set(const std::vector<CapEngineGroup>& groups) override {
        std::lock_guard lock(mutex_);
        sets_.push_back(groups);
    }
    void setFrontmost(std::optional<Pid> pid) override {
        std::lock_guard lock(mutex_);
        frontmost_.push_back(pid);
    }

    /// Sends a report as the engine thread would.
    void report(const CapEngineReport& report) {
        std::function<void(const CapEngineReport&)> onStats;
        {
            std::lock_guard lock(mutex_);
            onStats = onStats_;
        }
        if (onStats) onStats(report);
    }
    std::vector<std::vector<CapEngineGroup>> sets() const {
        std::lock_guard lock(mutex_);
        return sets_;
    }
    std::vector<std::optional<Pid>> frontmost() const {
        std::lock_guard lock(mutex_);
        return frontmost_;
    }

private:
    mutable std::mutex mutex_;
    std::function<void(const CapEngineReport&)> onStats_;
    std::vector<std::vector<CapEngineGroup>> sets_;
    std::vector<std::optional<Pid>> frontmost_;
};

/// A throttler over a scripted process table and workspace, with an engine
/// that records, user defaults in a temporary folder and a drained main queue.
class ProcessThrottlerFixture : public ::testing::Test {
protected:
    static constexpr Pid self = 500;
    static constexpr std::uint32_t otherUser = 502;
    static inline const std::string boot = "boot-1";

    /// A process of this user, started at a time derived from its pid unless given.
    void process(Pid pid, const std::string& path, std::uint64_t started = 0, std::uint32_t uid = 501) {
        ScriptedProcess p;
        p.pid = pid;
        p.uid = uid;
        p.started = started != 0 ? started : 1'000'000 + std::uint64_t(pid);
        p.path = path;
        p.name = path.substr(path.rfind('/') + 1, 15);
        table.add(std::move(p));
    }
    /// A process that is also a regular app of the workspace.
    void app(Pid pid, const std::string& name) {
        process(pid, "/usr/bin/" + name);
        workspace.addApp(pid, name);
    }

    /// Starts the throttler; `bandAvailable` false stands for a session whose processes
    /// could not be taken out of the background band again.
    ProcessThrottler& start(std::string bootId = boot, bool bandAvailable = true) {
        auto recording = std::make_unique<RecordingLimitEngine>();
        engine = recording.get();
        throttler = std::make_unique<ProcessThrottler>(
            ProcessThrottler::Environment{table, signals, control, workspace, defaults, main,
                                          std::move(recording), std::move(bootId), bandAvailable});
        return *throttler;
    }
    /// Hands a report over from the engine and lets the main queue fold it in.
    void report(const CapEngineReport& report) {
        engine->report(report);
        main.drain();
    }
    static CapEngineStats stats(std::vector<Pid> pids, double cores = 0, double watts = 0, double held = 0) {
        CapEngineStats s;
        s.pids = std::move(pids);
        s.cores = cores;
        s.watts = watts;
        s.held = held;
        return s;
    }
    static ProcessRule rule(const std::string& name, ThrottleKind kind, bool onlyOnBattery = false) {
        ProcessRule r;
        r.name = name;
        r.spec.kind = kind;
        r.onlyOnBattery = onlyOnBattery;
        return r;
    }
    static ThrottleSpec spec(ThrottleKind kind, std::int64_t cap = 50) {
        ThrottleSpec s;
        s.kind = kind;
        s.cap = cap;
        return s;
    }
    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        for (const ActiveLimit& limit : throttler->limits()) out.push_back(limit.id);
        return out;
    }
    std::optional<nlohmann::json> recordedPids() const {
        return defaults.jsonValue(ThrottleRecovery::pidsKey);
    }

    ScriptedProcessTable table{self, 501};
    RecordingProcessSignals signals{table};
    ScriptedProcessControl control{table, signals};
    ScriptedWorkspace workspace;
    TempDirectory folder;
    UserDefaults defaults{folder.path()};
    DrainedMainQueue main;
    RecordingLimitEngine* engine = nullptr;
    std::unique_ptr<ProcessThrottler> throttler;
};

}  // namespace halvex::test
