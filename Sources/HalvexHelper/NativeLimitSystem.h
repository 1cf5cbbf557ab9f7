#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

#include "HalvexCore/MCL/MCLStatus.h"

namespace halvex {

/// The native charge limit as the system offers it to the daemon: the smart-charge
/// client, the limit's preference domain and its change notification.
class NativeLimitSystem {
public:
    virtual ~NativeLimitSystem() = default;

    /// The client's current status.
    virtual MCLStatus status() = 0;
    /// Asks the client for a limit in percent; throws MCLError.
    virtual void setLimit(int percent) = 0;
    /// Turns the limit on; throws MCLError.
    virtual void enable() = 0;
    /// Turns the limit off; throws MCLError.
    virtual void disable() = 0;

    /// Sets (or with nothing, removes) one key of the limit's preference domain.
    virtual void setDomainValue(std::string_view key, std::optional<nlohmann::json> value) = 0;
    /// Writes the domain out; false when that failed.
    virtual bool synchronizeDomain() = 0;
    /// Tells the system's power agent that the domain changed.
    virtual void postDomainChanged() = 0;
};

}  // namespace halvex
