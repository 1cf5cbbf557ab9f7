#pragma once

#include <sys/types.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace halvex {

/// The users' preference domains as the system's preferences service keeps them: per
/// user, per domain, a dictionary of values.
class PreferenceStore {
public:
    static constexpr std::size_t maxDomainsPerUser = 256;
    static constexpr std::size_t maxKeysPerDomain = 1024;
    static constexpr std::size_t maxNameLength = 255;

    /// Applies `changes` (an object: key to value, null removes the key) to `uid`'s
    /// `domain`, all or nothing. Throws MachineError for a bad domain or key name, a
    /// `changes` that is not an object, or a domain or user past its bounds.
    void write(uid_t uid, std::string_view domain, const nlohmann::json& changes);

    /// `uid`'s `domain`: an object, empty when nothing was ever written.
    nlohmann::json read(uid_t uid, std::string_view domain) const;

private:
    std::map<uid_t, std::map<std::string, nlohmann::json, std::less<>>> users_;
};

}  // namespace halvex
