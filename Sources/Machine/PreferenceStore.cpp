#include "Machine/PreferenceStore.h"

#include "Machine/MachineError.h"

namespace halvex {
namespace {

bool validName(std::string_view name) {
    return !name.empty() && name.size() <= PreferenceStore::maxNameLength &&
           name.find('\0') == std::string_view::npos;
}

/// What one key and its value count against the user's bytes.
std::size_t entryBytes(const std::string& key, const nlohmann::json& value) {
    return key.size() + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).size();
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
    auto& user = users_[uid];
    auto& domains = user.domains;
    auto found = domains.find(domain);
    nlohmann::json updated = found == domains.end() ? nlohmann::json::object() : found->second;
    std::size_t bytes = user.bytes;
    for (const auto& [key, value] : changes.items()) {
        if (const auto old = updated.find(key); old != updated.end()) {
            bytes -= entryBytes(key, *old);
            updated.erase(key);
        }
        if (!value.is_null()) {
            bytes += entryBytes(key, value);
            updated[key] = value;
        }
    }
    if (updated.size() > maxKeysPerDomain) throw MachineError("too many preference keys");
    if (bytes > maxBytesPerUser && bytes > user.bytes) {
        throw MachineError("preferences over the 4 MiB a user may store (" + std::to_string(bytes) +
                           " bytes)");
    }
    if (found == domains.end()) {
        if (domains.size() >= maxDomainsPerUser) throw MachineError("too many preference domains");
        domains.emplace(std::string(domain), std::move(updated));
    } else {
        found->second = std::move(updated);
    }
    user.bytes = bytes;
}

std::size_t PreferenceStore::bytesStored(uid_t uid) const {
    const auto user = users_.find(uid);
    return user == users_.end() ? 0 : user->second.bytes;
}

nlohmann::json PreferenceStore::read(uid_t uid, std::string_view domain) const {
    const auto user = users_.find(uid);
    if (user == users_.end()) return nlohmann::json::object();
    const auto found = user->second.domains.find(domain);
    return found == user->second.domains.end() ? nlohmann::json::object() : found->second;
}

}  // namespace halvex
