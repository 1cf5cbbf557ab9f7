#pragma once

#include "HalvexHelper/NativeLimitSystem.h"

namespace halvex {

/// The native charge limit through the system's smart-charge client, the preferences of
/// the limit's domain (as the user the daemon runs as) and the Darwin notify center.
class SystemNativeLimit final : public NativeLimitSystem {
public:
    MCLStatus status() override;
    void setLimit(int percent) override;
    void enable() override;
    void disable() override;
    void setDomainValue(std::string_view key, std::optional<nlohmann::json> value) override;
    bool synchronizeDomain() override;
    void postDomainChanged() override;
};

}  // namespace halvex
