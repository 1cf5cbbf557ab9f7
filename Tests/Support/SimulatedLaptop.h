#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Machine/Machine.h"
#include "Machine/MachineServer.h"
#include "Platform/Clock.h"
#include "Support/TempDirectory.h"

namespace halvex::test {

/// A simulated laptop for one test: a temporary root with the laptop served on its
/// socket from this process, on a manual clock, with the system's files (the charge-limit
/// framework) and tools (system_profiler, pmset, launchctl, osascript) in the root. Everything the platform
/// layer reaches goes to it.
///
/// The charge-limit client looks its class up once per process: a test that calls it
/// without a laptop makes it unavailable for the rest of that process. Stopped and removed when the
/// object goes.
class SimulatedLaptop {
public:
    explicit SimulatedLaptop(std::string_view model = Machine::defaultModel);
    ~SimulatedLaptop();
    SimulatedLaptop(const SimulatedLaptop&) = delete;
    SimulatedLaptop& operator=(const SimulatedLaptop&) = delete;

    Machine& machine() { return machine_; }
    ManualClock& clock() { return *clock_; }
    /// The laptop's clock, for code under test that should share its time.
    const std::shared_ptr<ManualClock>& sharedClock() const { return clock_; }
    const std::string& rootPath() const { return root_.path(); }
    const std::string& socketPath() const { return server_->socketPath(); }

    /// Moves the laptop's time forward (the battery follows on its next request).
    void advance(double seconds) { clock_->advance(seconds); }
    /// Makes the native charge limit fail its changes (and reads) as `fault` says;
    /// none lets them succeed again.
    void setNativeLimitFault(std::optional<NativeLimitFault> fault);

    /// Stops serving (as if the laptop were switched off); its state stays.
    void stop();
    /// Serves again after stop().
    void start();

private:
    void installSystemImage();

    TempRoot root_;
    std::shared_ptr<ManualClock> clock_;
    Machine machine_;
    std::unique_ptr<MachineServer> server_;
};

}  // namespace halvex::test
