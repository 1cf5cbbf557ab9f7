#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Halvex/Energy/EnergyMonitor.h"
#include "Halvex/Processes/ActiveLimit.h"
#include "Platform/Clock.h"
#include "Support/App/EnergyFixture.h"
#include "Support/App/RecordingEnergyMonitor.h"

namespace halvex::test {

/// Makes the model's energy monitor publish what a test or a picture writes down:
/// processes of a scripted table that use so much CPU and energy per sample, on
/// the model's manual clock.
class EnergyScript {
public:
    /// `settle` runs the model's queues and delivers what was posted to the screens.
    EnergyScript(RecordingEnergyMonitor& energy, std::shared_ptr<ManualClock> clock,
                 std::function<void()> settle)
        : energy_(energy), clock_(std::move(clock)), settle_(std::move(settle)) {}

    EnergyMonitor& monitor() { return energy_.monitor(); }

    /// A process of the user; `responsible` adds it up under that app's row.
    void addProcess(Pid pid, const std::string& name, double memoryMiB = 10, Pid responsible = 0) {
        ScriptedProcess process{
            .pid = pid, .ppid = 1, .started = std::uint64_t(pid) * 1000, .responsible = responsible};
        process.path = "/usr/bin/" + name;
        process.name = name;
        process.counters.footprintBytes = std::uint64_t(memoryMiB * 1024 * 1024);
        processes_[pid] = process;
        energy_.table().add(process);
    }
    void removeProcess(Pid pid) {
        processes_.erase(pid);
        energy_.table().remove(pid);
    }
    /// Starts the monitor and lets it take its baseline.
    void start() {
        monitor().start();
        monitor().queue().flush();
    }
    /// The Editor app, a build and a browser, started and sampled twice: listed by energy as
    /// the compiler, then the Editor, then the browser.
    void listEditorBuildAndBrowser() {
        energy_.applications().add(application(100, "Editor", "/opt/editor", "org.example.editor"));
        addProcess(100, "Editor", 420);
        addProcess(200, "compiler", 1280);
        addProcess(300, "browser", 860);
        start();
        for (int round = 0; round < 2; ++round) sample({{100, 0.5}, {200, 1.0}, {300, 0.3}});
    }
    /// The Editor's own 1.5 W power cap (of listEditorBuildAndBrowser), as the throttler
    /// publishes it.
    static ActiveLimit editorPowerCap(bool fullSpeedInFront) {
        ActiveLimit limit;
        limit.id = ActiveLimit::manualId(100);
        limit.name = "Editor";
        limit.spec = ThrottleSpec{ThrottleKind::power, 50, 1500, fullSpeedInFront};
        limit.roots = {100};
        limit.processCount = 1;
        return limit;
    }
    /// One sample: the first 0.5 s after the start, then every 2 s. Each process
    /// used the CPU seconds given, and `joulesPerCpuSecond` of energy for each.
    void sample(const std::map<Pid, double>& cpuSeconds, double joulesPerCpuSecond = 1) {
        for (const auto& [pid, seconds] : cpuSeconds) {
            auto& counters = processes_.at(pid).counters;
            counters.cpuTime += std::uint64_t(seconds * 1e9);
            counters.energyNanojoules += std::uint64_t(seconds * joulesPerCpuSecond * 1e9);
            energy_.table().add(processes_.at(pid));
        }
        monitor().queue().flush();
        clock_->advance(sampled_ ? EnergyMonitor::period : EnergyMonitor::firstSampleDelay);
        sampled_ = true;
        monitor().queue().flush();
        settle_();
    }

private:
    RecordingEnergyMonitor& energy_;
    std::shared_ptr<ManualClock> clock_;
    std::function<void()> settle_;
    std::map<Pid, ScriptedProcess> processes_;
    bool sampled_ = false;
};

}  // namespace halvex::test
