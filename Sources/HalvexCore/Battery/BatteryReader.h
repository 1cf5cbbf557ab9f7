#pragma once

#include <memory>
#include <optional>

#include "HalvexCore/Battery/BatterySnapshot.h"
#include "HalvexCore/Battery/MacOSHealthInfo.h"
#include "HalvexCore/SMC/SMCConnection.h"
#include "Platform/Clock.h"
#include "Platform/IOKit/IORegistry.h"

namespace halvex {

/// Takes battery snapshots from the battery's registry entry and, when it has an SMC
/// connection, the SMC's sensors. Keeps nothing between reads but its connection, so
/// readers may run side by side.
class BatteryReader final {
public:
    using MacOSHealthInfo = halvex::MacOSHealthInfo;

    /// Reads the system's registry; without a connection (null) the registry alone.
    explicit BatteryReader(std::shared_ptr<SMCConnection> smc);
    /// Reads `registry`, stamping snapshots with `clock`'s time.
    BatteryReader(std::shared_ptr<SMCConnection> smc, std::shared_ptr<iokit::Registry> registry,
                  std::shared_ptr<const Clock> clock);

    /// One snapshot; never fails. Without a battery entry (a desktop) it is the initial
    /// snapshot, time stamp in the distant past. At most six SMC key reads.
    BatterySnapshot read() const;

    /// The health figures that macOS shows, from the system profiler, cached for the
    /// process and refreshed when older than `maxAge` seconds. Blocks while the profiler runs.
    static std::optional<MacOSHealthInfo> macOSHealth(double maxAge);

private:
    void readSensors(BatterySnapshot& snapshot, bool adapterWattsMissing) const;

    std::shared_ptr<SMCConnection> smc_;
    std::shared_ptr<iokit::Registry> registry_;
    std::shared_ptr<const Clock> clock_;
};

}  // namespace halvex
