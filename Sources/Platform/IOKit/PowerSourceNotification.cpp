/*
 * Narrows the machine's event stream to power-source lines, calling the callback for each; the
 * returned object owns the stream.
 */
#include "Platform/IOKit/PowerSourceNotification.h"

#include "Platform/Simulated/MachineWire.h"

namespace halvex::iokit {

std::unique_ptr<PowerSourceNotification> PowerSourceNotification::create(std::function<void()> callback) {
    // Calling an empty std::function would throw on the first event.
    if (!callback) return nullptr;
    auto stream = MachineEventStream::open([callback = std::move(callback)](const std::string& line) {
        if (line == machinewire::powerSourceEvent) callback();
    });
    if (!stream) return nullptr;
    return std::make_unique<PowerSourceNotification>(std::move(stream));
}

}  // namespace halvex::iokit
