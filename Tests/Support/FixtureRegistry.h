#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/IOKit/IORegistry.h"

namespace halvex::test {

/// A registry with at most one service, whose properties a test gives as a raw JSON value
/// (typed as the registry types them; any JSON value, so that a non-dictionary can be fed).
class FixtureRegistry final : public iokit::Registry {
public:
    /// Without `properties` the registry has no such service.
    explicit FixtureRegistry(std::optional<nlohmann::json> properties,
                             std::string className = "AppleSmartBattery")
        : properties_(std::move(properties)), className_(std::move(className)) {}

    /// Copying the properties fails with `code`.
    void failCopyWith(iokit::IOReturn code) { copyResult_ = code; }
    /// Services matched and not yet released.
    int outstanding() const { return outstanding_; }

    iokit::ServiceHandle matchingService(std::string_view className) override;
    iokit::IOReturn createProperties(iokit::ServiceHandle service, nlohmann::json& properties) override;
    void release(iokit::ServiceHandle service) override;

private:
    static constexpr iokit::ServiceHandle handle = 0x2407;

    std::optional<nlohmann::json> properties_;
    std::string className_;
    iokit::IOReturn copyResult_ = iokit::kIOReturnSuccess;
    int outstanding_ = 0;
};

}  // namespace halvex::test
