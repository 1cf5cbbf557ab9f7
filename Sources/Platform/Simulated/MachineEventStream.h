#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "Platform/Simulated/MachineClient.h"

namespace halvex {

/// A subscription to the laptop's event lines: each line goes to the handler, on the
/// stream's own thread, until the stream is destroyed.
class MachineEventStream {
public:
    /// Subscribes; null when the laptop cannot be reached.
    static std::unique_ptr<MachineEventStream> open(std::function<void(const std::string&)> onLine);

    MachineEventStream(std::unique_ptr<MachineClient> link, std::function<void(const std::string&)> onLine);
    ~MachineEventStream();
    MachineEventStream(const MachineEventStream&) = delete;
    MachineEventStream& operator=(const MachineEventStream&) = delete;

private:
    void deliver();

    std::unique_ptr<MachineClient> link_;
    std::function<void(const std::string&)> onLine_;
    std::thread thread_;
};

}  // namespace halvex
