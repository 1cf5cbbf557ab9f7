#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "Platform/IOKit/IOService.h"

namespace halvex::iokit {

/// The I/O registry as a reader of services' properties sees it: the simulated laptop's,
/// or one that a test fills with raw property dictionaries.
class Registry {
public:
    virtual ~Registry() = default;

    /// The first service of the class `className`; 0 when there is none.
    virtual ServiceHandle matchingService(std::string_view className) = 0;
    /// Copies every property of `service`, typed as the registry types them.
    virtual IOReturn createProperties(ServiceHandle service, nlohmann::json& properties) = 0;
    /// Drops a matched service.
    virtual void release(ServiceHandle service) = 0;

    /// The simulated laptop's registry.
    static std::shared_ptr<Registry> system();
};

}  // namespace halvex::iokit
