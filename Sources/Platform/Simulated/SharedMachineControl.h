#pragma once

#include <nlohmann/json.hpp>
#include <optional>

namespace halvex {

/// One connection to the simulated laptop's control service shared by the whole process,
/// for the platform stand-ins that ask one question at a time. Thread-safe: requests
/// take turns on the connection.
class SharedMachineControl {
public:
    /// Sends one request and returns the reply object; absent when the laptop does not
    /// answer. A connection that went stale (the laptop restarted, or the root prefix
    /// changed) is replaced once before giving up.
    static std::optional<nlohmann::json> request(const nlohmann::json& message);

    /// The reply when it says "ok"; absent when the laptop refused or did not answer.
    static std::optional<nlohmann::json> requestOk(const nlohmann::json& message);
};

}  // namespace halvex
