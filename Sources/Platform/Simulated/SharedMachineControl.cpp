#include "Platform/Simulated/SharedMachineControl.h"

#include <memory>
#include <mutex>
#include <string>

#include "Platform/Simulated/MachineClient.h"
#include "Platform/Simulated/MachineControl.h"

namespace halvex {
namespace {

struct SharedLink {
    std::mutex mutex;
    std::unique_ptr<MachineControl> control;
    std::string path;
};

SharedLink& link() {
    static SharedLink instance;
    return instance;
}

}  // namespace

std::optional<nlohmann::json> SharedMachineControl::request(const nlohmann::json& message) {
    auto& shared = link();
    std::lock_guard lock(shared.mutex);
    const std::string path = MachineClient::socketPath();
    if (path != shared.path) {
        shared.control.reset();
        shared.path = path;
    }
    // Only a reused connection may have gone stale; a fresh one that fails means the
    // laptop is not answering, and asking again could repeat a change.
    const bool reused = shared.control != nullptr;
    for (int attempt = 0; attempt < (reused ? 2 : 1); ++attempt) {
        if (!shared.control) shared.control = MachineControl::open();
        if (!shared.control) return std::nullopt;
        if (auto reply = shared.control->request(message)) return reply;
        shared.control.reset();
    }
    return std::nullopt;
}

std::optional<nlohmann::json> SharedMachineControl::requestOk(const nlohmann::json& message) {
    auto reply = request(message);
    if (!reply || !reply->value("ok", false)) return std::nullopt;
    return reply;
}

}  // namespace halvex
