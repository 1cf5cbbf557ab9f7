#pragma once

#include <functional>
#include <memory>

#include "Platform/Dispatch/DispatchQueue.h"

namespace halvex {

/// Watches whether the machine has a usable network path.
class NetworkPathMonitor {
public:
    virtual ~NetworkPathMonitor() = default;
    /// Begins reporting on `queue`: once with the present state, then after each change
    /// of the routing table. Acts on its first call only.
    virtual void start(std::shared_ptr<DispatchQueue> queue, std::function<void(bool online)> report) = 0;

    /// The kernel's route events over netlink; online while a default route leaves
    /// through an interface other than loopback.
    static std::unique_ptr<NetworkPathMonitor> system();
};

/// Whether the kernel's route tables (the text of /proc/net/route and of
/// /proc/net/ipv6_route) hold a default route that is up and not on loopback.
bool hasDefaultRoute(const std::string& ipv4Routes, const std::string& ipv6Routes);

}  // namespace halvex
