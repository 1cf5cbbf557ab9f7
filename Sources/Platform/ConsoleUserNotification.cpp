/*
 * Filters the machine's event stream down to the console user event; the stream, owned by the
 * returned object, holds both callbacks.
 */
#include "Platform/ConsoleUserNotification.h"

#include <string>
#include <utility>

#include "Platform/Simulated/MachineWire.h"

namespace halvex {

std::unique_ptr<ConsoleUserNotification> ConsoleUserNotification::create(std::function<void()> changed,
                                                                         std::function<void()> ended) {
    // Calling an empty std::function throws, so missing callbacks are refused before a stream is
    // opened.
    if (!changed || !ended) return nullptr;
    auto stream = MachineEventStream::open(
        [changed = std::move(changed)](const std::string& line) {
            if (line == machinewire::consoleUserEvent) changed();
        },
        std::move(ended));
    if (!stream) return nullptr;
    return std::make_unique<ConsoleUserNotification>(std::move(stream));
}

}  // namespace halvex
