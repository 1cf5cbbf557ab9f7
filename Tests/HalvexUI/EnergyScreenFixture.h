#pragma once

#include <map>
#include <memory>

#include "Halvex/Energy/EnergyMonitor.h"
#include "Halvex/Processes/ProcessQuitter.h"
#include "HalvexUI/Energy/EnergyPane.h"
#include "PaneOnModel.h"
#include "Support/App/EnergyScript.h"
#include "Support/RecordingProcessSignals.h"

namespace halvex::test {

/// The energy screen on the real model: its monitor samples a scripted process
/// table on the model's clock, its throttler is the model's scripted one, and
/// quitting goes through a real quitter to recorded signals.
class EnergyScreen : public PaneOnModel {
protected:
    EnergyScreen()
        : signals(energy->table()),
          quitter(energy->table(), signals, energy->applications(), std::make_shared<ManualSleeper>(clock)) {}

    /// Shows the screen (once).
    EnergyPane& pane() {
        if (!pane_) {
            pane_ = host(new EnergyPane({model(), monitor(), model().throttler(), quitter, energy->table(),
                                         energy->applications(), 16384, [this] { ++rulesOpened; }}));
        }
        return *pane_;
    }
    EnergyMonitor& monitor() { return energy->monitor(); }

    void addProcess(Pid pid, const std::string& name, double memoryMiB = 10) {
        script.addProcess(pid, name, memoryMiB);
    }
    void removeProcess(Pid pid) { script.removeProcess(pid); }
    void startSampling() { script.start(); }
    /// One sample in which each process used the CPU seconds given, a joule per CPU second.
    void sample(const std::map<Pid, double>& cpuSeconds) { script.sample(cpuSeconds); }
    /// The pids of the rows on screen, top to bottom.
    std::vector<Pid> shownPids() {
        std::vector<Pid> pids;
        for (const auto* row : pane().rows()) pids.push_back(row->input().process.pid);
        return pids;
    }

    EnergyScript script{*energy, clock, [this] { sync(); }};
    RecordingProcessSignals signals;
    ProcessQuitter quitter;
    int rulesOpened = 0;

private:
    EnergyPane* pane_ = nullptr;
};

}  // namespace halvex::test
