/*
 * Forwards each native-limit operation straight to the platform and keeps no state of its own.
 * Limit control goes to MCLClient, while domain values and the change notice use the names that
 * HelperNativeLimit defines. Setting a value, synchronizing the domain and posting the change are
 * separate steps: none of them triggers another here.
 */
#include "HalvexHelper/SystemNativeLimit.h"

#include "HalvexCore/MCL/MCLClient.h"
#include "HalvexHelper/HelperNativeLimit.h"
#include "Platform/DarwinNotify.h"
#include "Platform/Preferences.h"

namespace halvex {

MCLStatus SystemNativeLimit::status() {
    return MCLClient::status();
}

void SystemNativeLimit::setLimit(int percent) {
    MCLClient::setLimit(percent);
}

void SystemNativeLimit::enable() {
    MCLClient::enable();
}

void SystemNativeLimit::disable() {
    MCLClient::disable();
}

void SystemNativeLimit::setDomainValue(std::string_view key, std::optional<nlohmann::json> value) {
    Preferences::setAppValue(key, std::move(value), HelperNativeLimit::domain);
}

bool SystemNativeLimit::synchronizeDomain() {
    return Preferences::appSynchronize(HelperNativeLimit::domain);
}

void SystemNativeLimit::postDomainChanged() {
    // Delivery is the system's business: the poll that follows sees whether the agent acted.
    DarwinNotify::post(HelperNativeLimit::changedNotification);
}

}  // namespace halvex
