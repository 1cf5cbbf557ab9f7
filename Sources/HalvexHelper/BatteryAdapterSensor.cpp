/*
 * Each query fetches the SMC connection again and takes a fresh battery reading.
 */
#include "HalvexHelper/BatteryAdapterSensor.h"

#include "HalvexCore/Battery/BatteryReader.h"

namespace halvex {

bool BatteryAdapterSensor::isPluggedIn() {
    return BatteryReader(smc_->get()).read().isPluggedIn;
}

}  // namespace halvex
