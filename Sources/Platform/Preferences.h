#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace halvex {

/// The preferences of an application domain for the user this process runs as, kept by
/// the system. Changes wait in this process until the domain is synchronized. Thread-safe.
class Preferences {
public:
    Preferences() = delete;

    /// Sets `key` in `domain` to `value`, or removes it when `value` is absent.
    static void setAppValue(std::string_view key, std::optional<nlohmann::json> value,
                            std::string_view domain);

    /// Hands this process's waiting changes of `domain` to the system; false when it could
    /// not take them (they then wait for the next synchronize).
    static bool appSynchronize(std::string_view domain);
};

}  // namespace halvex
