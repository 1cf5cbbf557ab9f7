#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "Platform/Simulated/MachineClient.h"

namespace halvex {

/// A subscription to the laptop's event lines: each line goes to the handler, on the
/// stream's own thread, until the stream is destroyed; `onEnd`, when given, runs once the
/// laptop ends the stream first.
class MachineEventStream {
public:
    /// Subscribes; null when the laptop cannot be reached.
    static std::unique_ptr<MachineEventStream> open(std::function<void(const std::string&)> onLine,
                                                    std::function<void()> onEnd = {});

    MachineEventStream(std::unique_ptr<MachineClient> link, std::function<void(const std::string&)> onLine,
                       std::function<void()> onEnd = {});
    ~MachineEventStream();
    MachineEventStream(const MachineEventStream&) = delete;
    MachineEventStream& operator=(const MachineEventStream&) = delete;

private:
    void deliver();

    std::unique_ptr<MachineClient> link_;
    std::function<void(const std::string&)> onLine_;
    std::function<void()> onEnd_;
    std::atomic<bool> closing_{false};
    std::thread thread_;
};

}  // namespace halvex
