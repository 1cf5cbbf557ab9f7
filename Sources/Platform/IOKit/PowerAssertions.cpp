#include "Platform/IOKit/PowerAssertions.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Simulated/MachineClient.h"
#include "Platform/Simulated/MachineControl.h"
#include "Platform/Simulated/MachineWire.h"

namespace halvex::iokit {
namespace {

/// The one control connection that owns this process's assertions; the laptop
/// drops them when it closes, so it is kept for the life of the process.
class AssertionLink {
public:
    static AssertionLink& shared() {
        static AssertionLink instance;
        return instance;
    }

    /// Sends a request on the link, reconnecting once when the link is gone or broken
    /// (a restarted laptop has dropped the old connection's assertions already).
    std::optional<nlohmann::json> request(const nlohmann::json& message, bool retry) {
        std::lock_guard lock(mutex_);
        for (int attempt = 0; attempt < (retry ? 2 : 1); ++attempt) {
            const std::string path = MachineClient::socketPath();
            if (!control_ || path != path_) {
                control_ = MachineControl::open();
                path_ = path;
            }
            if (!control_) return std::nullopt;
            if (auto reply = control_->request(message)) return reply;
            control_.reset();
        }
        return std::nullopt;
    }

private:
    std::mutex mutex_;
    std::unique_ptr<MachineControl> control_;
    std::string path_;
};

IOReturn codeOf(const std::optional<nlohmann::json>& reply) {
    if (!reply) return kIOReturnNotResponding;
    const auto code = reply->find("code");
    if (code == reply->end() || !code->is_number_integer()) return kIOReturnError;
    return code->get<IOReturn>();
}

}  // namespace

IOReturn createAssertionWithName(std::string_view type, std::uint32_t level, std::string_view name,
                                 AssertionID* id) {
    if (id == nullptr) return kIOReturnBadArgument;
    const auto reply = AssertionLink::shared().request(
        {{"op", machinewire::op::createAssertion}, {"type", type}, {"level", level}, {"name", name}}, true);
    const IOReturn code = codeOf(reply);
    if (code != kIOReturnSuccess) return code;
    const auto assigned = reply->find("id");
    if (assigned == reply->end() || !assigned->is_number_unsigned()) return kIOReturnError;
    *id = assigned->get<AssertionID>();
    return kIOReturnSuccess;
}

IOReturn releaseAssertion(AssertionID id) {
    // Not retried: on a new connection the laptop no longer knows the assertion.
    return codeOf(
        AssertionLink::shared().request({{"op", machinewire::op::releaseAssertion}, {"id", id}}, false));
}

}  // namespace halvex::iokit
