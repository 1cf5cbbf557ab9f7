/*
 * Adapts the free I/O Kit calls to the Registry interface through one stateless object that
 * system() shares among its callers.
 */
#include "Platform/IOKit/IORegistry.h"

namespace halvex::iokit {
namespace {

class SystemRegistry final : public Registry {
public:
    ServiceHandle matchingService(std::string_view className) override {
        // The iokit:: prefix picks the free function; unqualified, the name would find this member
        // and recurse.
        return iokit::matchingService(className);
    }
    IOReturn createProperties(ServiceHandle service, nlohmann::json& properties) override {
        return registryEntryCreateProperties(service, properties);
    }
    void release(ServiceHandle service) override { releaseObject(service); }
};

}  // namespace

std::shared_ptr<Registry> Registry::system() {
    static const auto instance = std::make_shared<SystemRegistry>();
    return instance;
}

}  // namespace halvex::iokit
