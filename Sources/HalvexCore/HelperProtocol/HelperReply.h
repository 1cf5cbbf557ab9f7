#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "HalvexCore/HelperProtocol/HelperBytes.h"
#include "HalvexCore/HelperProtocol/HelperCodingError.h"
#include "HalvexCore/HelperProtocol/HelperStatus.h"

namespace halvex {

/// The daemon's answer to one request.
struct HelperReply {
    /// The id of the request it answers; a fresh one when the request was unreadable.
    std::string id;
    bool ok = false;
    /// When `ok` is false: the daemon's message, ready to show.
    std::optional<std::string> error = std::nullopt;
    std::optional<std::int64_t> intValue = std::nullopt;
    std::optional<bool> boolValue = std::nullopt;
    std::optional<HelperBytes> bytes = std::nullopt;
    std::optional<std::string> stringValue = std::nullopt;
    /// The daemon's status, for `status`.
    std::optional<HelperStatus> status = std::nullopt;

    /// Compact JSON text without the newline; throws HelperEncodingError for a date
    /// that is not finite.
    std::string encode() const;
    /// Reads one line (without its newline); throws HelperDecodingError.
    static HelperReply decode(std::string_view line);

    bool operator==(const HelperReply&) const = default;
};

}  // namespace halvex
