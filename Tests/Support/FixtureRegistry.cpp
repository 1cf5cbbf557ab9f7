/*
 * Serves one registry service from a fixed JSON value and counts handles given out against handles
 * released, so a test can notice a leak.
 */
#include "Support/FixtureRegistry.h"

namespace halvex::test {

iokit::ServiceHandle FixtureRegistry::matchingService(std::string_view className) {
    if (!properties_ || className != className_) return 0;
    ++outstanding_;
    return handle;
}

iokit::IOReturn FixtureRegistry::createProperties(iokit::ServiceHandle service, nlohmann::json& properties) {
    if (service != handle || !properties_) return iokit::kIOReturnBadArgument;
    // The caller's JSON stays untouched on failure, and the handle still has to be released.
    if (copyResult_ != iokit::kIOReturnSuccess) return copyResult_;
    properties = *properties_;
    return iokit::kIOReturnSuccess;
}

void FixtureRegistry::release(iokit::ServiceHandle service) {
    if (service == handle) --outstanding_;
}

}  // namespace halvex::test
