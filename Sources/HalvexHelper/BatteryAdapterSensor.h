#pragma once

#include <memory>

#include "HalvexHelper/AdapterSensor.h"
#include "HalvexHelper/SMCAccess.h"

namespace halvex {

/// The adapter as a new battery reader over the daemon's SMC connection sees it.
class BatteryAdapterSensor final : public AdapterSensor {
public:
    explicit BatteryAdapterSensor(std::shared_ptr<SMCAccess> smc) : smc_(std::move(smc)) {}

    bool isPluggedIn() override;

private:
    std::shared_ptr<SMCAccess> smc_;
};

}  // namespace halvex
