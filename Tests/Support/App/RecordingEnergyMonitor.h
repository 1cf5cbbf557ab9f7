#pragma once

#include <memory>

#include "Halvex/Energy/EnergyMonitor.h"
#include "Halvex/Energy/EnergySampling.h"
#include "Support/App/EnergyFixture.h"
#include "Support/ScriptedProcessTable.h"

namespace halvex::test {

/// Counts what is asked of the energy sampler and samples nothing; its monitor
/// (over an empty process table) holds what the screens show.
class RecordingEnergyMonitor final : public EnergySampling {
public:
    RecordingEnergyMonitor(UserDefaults& defaults, std::shared_ptr<Clock> clock,
                           std::shared_ptr<MainQueue> main)
        : monitor_(std::make_unique<EnergyMonitor>(table_, applications_, defaults, std::move(clock),
                                                   std::move(main))) {}

    void start() override {
        ++starts;
        running_ = true;
    }
    void stop() override {
        ++stops;
        running_ = false;
    }
    void prime() override { ++primes; }
    bool isRunning() const override { return running_; }
    EnergyMonitor& monitor() override { return *monitor_; }

    void resetCounts() { starts = stops = primes = 0; }

    /// The processes its monitor samples, once a test starts the monitor itself.
    ScriptedProcessTable& table() { return table_; }
    ListedApplications& applications() { return applications_; }

    int starts = 0;
    int stops = 0;
    int primes = 0;

private:
    ScriptedProcessTable table_{1};
    ListedApplications applications_;
    bool running_ = false;
    std::unique_ptr<EnergyMonitor> monitor_;
};

}  // namespace halvex::test
