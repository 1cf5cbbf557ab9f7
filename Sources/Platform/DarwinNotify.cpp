/*
 * Posts a notification as one request to the shared machine control; an accepted reply counts as
 * delivery.
 */
#include "Platform/DarwinNotify.h"

#include "Platform/Simulated/MachineWire.h"
#include "Platform/Simulated/SharedMachineControl.h"

namespace halvex {

bool DarwinNotify::post(std::string_view name) {
    return SharedMachineControl::requestOk({{"op", machinewire::op::postNotification}, {"name", name}})
        .has_value();
}

}  // namespace halvex
