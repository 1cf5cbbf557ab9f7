/*
 * Collects preference changes in one process-wide map, grouped by domain, and sends a whole domain
 * in a single request when it is synchronized. One mutex guards the map for both steps.
 */
#include "Platform/Preferences.h"

#include <map>
#include <mutex>
#include <string>

#include "Platform/Simulated/MachineWire.h"
#include "Platform/Simulated/SharedMachineControl.h"

namespace halvex {
namespace {

/// Changes not yet synchronized, per domain: key to value, null for a removal.
struct PendingChanges {
    std::mutex mutex;
    std::map<std::string, nlohmann::json, std::less<>> domains;
};

PendingChanges& pending() {
    static PendingChanges instance;
    return instance;
}

}  // namespace

void Preferences::setAppValue(std::string_view key, std::optional<nlohmann::json> value,
                              std::string_view domain) {
    auto& changes = pending();
    std::lock_guard lock(changes.mutex);
    auto found = changes.domains.find(domain);
    if (found == changes.domains.end()) {
        found = changes.domains.emplace(std::string(domain), nlohmann::json::object()).first;
    }
    // A later change to the same key replaces the earlier one, and a JSON null passed as the value
    // acts as a removal.
    found->second[std::string(key)] = value ? std::move(*value) : nlohmann::json();
}

bool Preferences::appSynchronize(std::string_view domain) {
    auto& changes = pending();
    // Held through the request, so no change can slip in after the copy and be erased unsent.
    std::lock_guard lock(changes.mutex);
    const auto found = changes.domains.find(domain);
    const nlohmann::json values = found == changes.domains.end() ? nlohmann::json::object() : found->second;
    const auto reply = SharedMachineControl::requestOk(
        {{"op", machinewire::op::writePreferences}, {"domain", domain}, {"values", values}});
    if (!reply) return false;
    if (found != changes.domains.end()) changes.domains.erase(found);
    return true;
}

}  // namespace halvex
