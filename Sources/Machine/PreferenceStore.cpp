#include "Machine/PreferenceStore.h"

#include "Machine/MachineError.h"

namespace halvex {
namespace {

bool validName(std::string_view name) {
    return !name.empty() && name.size() <= PreferenceStore::maxNameLength &&
           name.find('\0') == std::string_view::npos;
}

}  // namespace

void PreferenceStore::write(uid_t uid, std::string_view domain, const nlohmann::json& changes) {
    if (!validName(domain) || domain.find('/') != std::string_view::npos) {
        throw MachineError("invalid preference domain");
    }
    if (!changes.is_object()) throw MachineError("missing or invalid \"values\"");
    for (const auto& [key, value] : changes.items()) {
        if (!validName(key)) throw MachineError("invalid preference key");
    }
    auto& domains = users_[uid];
    auto found = domains.find(domain);
    nlohmann::json updated = found == domains.end() ? nlohmann::json::object() : found->second;
    for (const auto& [key, value] : changes.items()) {
        if (value.is_null()) {
            updated.erase(key);
        } else {
            updated[key] = value;
        }
    }
    if (updated.size() > maxKeysPerDomain) throw MachineError("too many preference keys");
    if (found == domains.end()) {
        if (domains.size() >= maxDomainsPerUser) throw MachineError("too many preference domains");
        domains.emplace(std::string(domain), std::move(updated));
    } else {
        found->second = std::move(updated);
    }
}

nlohmann::json PreferenceStore::read(uid_t uid, std::string_view domain) const {
    const auto user = users_.find(uid);
    if (user == users_.end()) return nlohmann::json::object();
    const auto found = user->second.find(domain);
    return found == user->second.end() ? nlohmann::json::object() : found->second;
}

}  // namespace halvex
