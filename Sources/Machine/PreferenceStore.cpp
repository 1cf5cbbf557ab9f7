/*
 * Holds each user's preference domains as JSON objects, with a running count of the bytes they
 * take. A write checks names and nesting, builds the changed domain and the new count beside the
 * stored ones, and puts them in place only after the limits pass, so a refusal leaves the stored
 * preferences as they were. The count stays right because an entry is charged and credited by the
 * same function. Reads look users up without creating them.
 */
#include "Machine/PreferenceStore.h"

#include <algorithm>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "Machine/MachineError.h"

namespace halvex {
namespace {

using nlohmann::json;

bool validName(std::string_view name) {
    return !name.empty() && name.size() <= PreferenceStore::maxNameLength &&
           name.find('\0') == std::string_view::npos;
}

/// What every block taken from the allocator costs beyond its size.
constexpr std::size_t allocationBytes = 16;

/// The characters of a text held apart from its string: short ones live inside it.
std::size_t characterBytes(std::size_t length) {
    // A text of 15 characters adds nothing, one of 16 adds 16 + 1 + 16 = 33 bytes.
    return length < 16 ? 0 : length + 1 + allocationBytes;
}

/// A member of a map: its links, its name and its value.
std::size_t memberBytes(std::size_t nameLength) {
    return 4 * sizeof(void*) + sizeof(std::string) + sizeof(json) + allocationBytes +
           characterBytes(nameLength);
}

/// How deep `root` nests (a scalar is one level), without recursing: a value nested
/// deeper than the bound is refused before anything walks it by recursion (writing it
/// out does).
std::size_t depthOf(const json& root) {
    // For [[1]] the outer list is level 1, the inner list 2 and the number 3.
    std::vector<std::pair<const json*, std::size_t>> pending{{&root, 1}};
    std::size_t deepest = 0;
    while (!pending.empty()) {
        const auto [value, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        // Past the bound the exact depth no longer matters: the result is then maxDepth + 1,
        // however deep the value goes.
        if (depth > PreferenceStore::maxDepth) break;
        if (value->is_structured())
            for (const auto& child : *value) pending.emplace_back(&child, depth + 1);
    }
    return deepest;
}

/// What one key and its value take in the laptop's memory, as counted against the user's
/// bytes: an empty list costs its container, not the two characters that write it.
std::size_t entryBytes(const std::string& key, const json& root) {
    std::size_t bytes = memberBytes(key.size());
    std::vector<const json*> pending{&root};
    while (!pending.empty()) {
        const json* value = pending.back();
        pending.pop_back();
        switch (value->type()) {
            case json::value_t::string:
                bytes += sizeof(std::string) + allocationBytes +
                         characterBytes(value->get_ref<const std::string&>().size());
                break;
            case json::value_t::binary:
                bytes += sizeof(json::binary_t) + 2 * allocationBytes + value->get_binary().size();
                break;
            case json::value_t::array:
                bytes += sizeof(json::array_t) + allocationBytes;
                // An empty list has no block of elements; one of three numbers adds a block of
                // three json slots.
                if (!value->empty()) bytes += allocationBytes + value->size() * sizeof(json);
                for (const auto& child : *value) pending.push_back(&child);
                break;
            case json::value_t::object:
                bytes += sizeof(json::object_t) + allocationBytes;
                for (const auto& [name, child] : value->get_ref<const json::object_t&>()) {
                    bytes += memberBytes(name.size());
                    pending.push_back(&child);
                }
                break;
            // Numbers, booleans and null live inside their json slot, which the parent list or
            // memberBytes has already counted.
            default:
                break;
        }
    }
    return bytes;
}

}  // namespace

struct PreferenceStore::Users {
    struct User {
        std::map<std::string, nlohmann::json, std::less<>> domains;
        std::size_t bytes = 0;
    };
    std::map<uid_t, User> byUid;
};

PreferenceStore::PreferenceStore() : users_(std::make_unique<Users>()) {}

PreferenceStore::~PreferenceStore() = default;

void PreferenceStore::write(uid_t uid, std::string_view domain, const nlohmann::json& changes) {
    if (!validName(domain) || domain.find('/') != std::string_view::npos) {
        throw MachineError("invalid preference domain");
    }
    if (!changes.is_object()) throw MachineError("missing or invalid \"values\"");
    // Every change is checked before anything is looked up or copied, because copying a JSON value
    // recurses through its levels.
    for (const auto& [key, value] : changes.items()) {
        if (!validName(key)) throw MachineError("invalid preference key");
        if (depthOf(value) > maxDepth) {
            throw MachineError("preference values nest at most " + std::to_string(maxDepth) + " levels");
        }
    }
    // Creates an empty record for a new user, which stays even if the write is refused; it reads
    // the same as no record.
    auto& user = users_->byUid[uid];
    auto& domains = user.domains;
    auto found = domains.find(domain);
    nlohmann::json updated = found == domains.end() ? nlohmann::json::object() : found->second;
    std::size_t bytes = user.bytes;
    for (const auto& [key, value] : changes.items()) {
        // The old value's cost comes off before the new one goes on: a total of 1000 with an entry
        // of 200 replaced by one of 150 gives 950. The subtraction cannot go below zero, as each
        // stored entry was added at the same cost.
        if (const auto old = updated.find(key); old != updated.end()) {
            bytes -= entryBytes(key, *old);
            updated.erase(key);
        }
        if (!value.is_null()) {
            bytes += entryBytes(key, value);
            updated[key] = value;
        }
    }
    // Counted after removals, so a domain at 1024 keys can swap one key for another in a single
    // write.
    if (updated.size() > maxKeysPerDomain) throw MachineError("too many preference keys");
    // Only growth is refused; a write that keeps or lowers the user's total passes here.
    if (bytes > maxBytesPerUser && bytes > user.bytes) {
        throw MachineError("preferences over the 4 MiB a user may store (" + std::to_string(bytes) +
                           " bytes)");
    }
    // The domain limit applies to new domains alone, so a user with 256 can still change those. A
    // domain whose last key is removed stays in the map and still counts.
    if (found == domains.end()) {
        if (domains.size() >= maxDomainsPerUser) throw MachineError("too many preference domains");
        domains.emplace(std::string(domain), std::move(updated));
    } else {
        found->second = std::move(updated);
    }
    // Set last, once the domain is in place, so that count and contents change together.
    user.bytes = bytes;
}

std::size_t PreferenceStore::bytesStored(uid_t uid) const {
    const auto user = users_->byUid.find(uid);
    return user == users_->byUid.end() ? 0 : user->second.bytes;
}

nlohmann::json PreferenceStore::read(uid_t uid, std::string_view domain) const {
    const auto user = users_->byUid.find(uid);
    if (user == users_->byUid.end()) return nlohmann::json::object();
    const auto found = user->second.domains.find(domain);
    return found == user->second.domains.end() ? nlohmann::json::object() : found->second;
}

}  // namespace halvex
