#pragma once

#include "Platform/Process/ServiceManager.h"

namespace halvex {

/// The user's service manager reached over the session bus ($DBUS_SESSION_BUS_ADDRESS,
/// else the bus in $XDG_RUNTIME_DIR), one short connection per request.
class SessionBusServiceManager final : public ServiceManager {
public:
    /// How long a request may take before it counts as failed, in microseconds.
    static constexpr unsigned long long callTimeoutMicros = 2'000'000;

    int startTransientScope(const std::string& unit, Pid pid, const std::string& description) override;
};

}  // namespace halvex
