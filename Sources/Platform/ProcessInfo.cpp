#include "Platform/ProcessInfo.h"

#include "Platform/Simulated/MachineWire.h"
#include "Platform/Simulated/SharedMachineControl.h"

namespace halvex {

bool ProcessInfo::isLowPowerModeEnabled() {
    const auto reply = SharedMachineControl::requestOk({{"op", machinewire::op::powerSettings}});
    if (!reply) return false;
    const auto flag = reply->find("lowPowerMode");
    return flag != reply->end() && flag->is_boolean() && flag->get<bool>();
}

}  // namespace halvex
