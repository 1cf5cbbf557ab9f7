/*
 * Opens one machine event stream and sorts its lines into the two callbacks; other lines are
 * ignored. Sharing a single stream is what keeps sleep and wake in the order they were announced.
 */
#include "Platform/Desktop/SleepWakeNotification.h"

#include "Platform/Simulated/MachineWire.h"

namespace halvex {

std::unique_ptr<SleepWakeNotification> SleepWakeNotification::create(std::function<void()> willSleep,
                                                                     std::function<void()> didWake) {
    // Both callbacks are required, since calling an empty one would throw.
    if (!willSleep || !didWake) return nullptr;
    auto stream = MachineEventStream::open(
        [willSleep = std::move(willSleep), didWake = std::move(didWake)](const std::string& line) {
            if (line == machinewire::willSleepEvent) willSleep();
            if (line == machinewire::didWakeEvent) didWake();
        });
    if (!stream) return nullptr;
    return std::make_unique<SleepWakeNotification>(std::move(stream));
}

}  // namespace halvex
