#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string_view>

namespace halvex {

/// The users' preference domains as the system's preferences service keeps them: per
/// user, per domain, a dictionary of values.
class PreferenceStore {
public:
    static constexpr std::size_t maxDomainsPerUser = 256;
    static constexpr std::size_t maxKeysPerDomain = 1024;
    static constexpr std::size_t maxNameLength = 255;
    /// What one user may store in all their domains, counted as what each key and its value
    /// take in the laptop's memory (not as the text that wrote them, where an empty list is
    /// two characters): far more than preferences need, and little enough that no user can
    /// grow the laptop without bound.
    static constexpr std::size_t maxBytesPerUser = 4 * 1024 * 1024;
    /// How deep a value may nest (a number is one level, a list of numbers two).
    static constexpr std::size_t maxDepth = 64;

    PreferenceStore();
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    /// Applies `changes` (an object: key to value, null removes the key) to `uid`'s
    /// `domain`, all or nothing. Throws MachineError for a bad domain or key name, a
    /// `changes` that is not an object, a value nested too deep, or a domain or user past
    /// its bounds (the user's bytes among them).
    void write(uid_t uid, std::string_view domain, const nlohmann::json& changes);

    /// `uid`'s `domain`: an object, empty when nothing was ever written.
    nlohmann::json read(uid_t uid, std::string_view domain) const;

    /// The bytes `uid` stores, as counted against `maxBytesPerUser`.
    std::size_t bytesStored(uid_t uid) const;

private:
    /// Each user's domains and the bytes they take; defined with the code, so that the
    /// laptop's headers need only the JSON library's declarations.
    struct Users;
    std::unique_ptr<Users> users_;
};

}  // namespace halvex
