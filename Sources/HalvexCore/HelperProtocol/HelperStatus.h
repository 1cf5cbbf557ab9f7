#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "HalvexCore/HelperProtocol/HelperCodingError.h"
#include "Platform/Date.h"

namespace halvex {

/// The daemon's reported state, carried in the reply to `status`.
struct HelperStatus {
    /// Takes the fields in the order callers name them, with the protocol version last.
    HelperStatus(std::string version, std::int64_t pid, bool adapterCut, bool sleepDisabledByHelper,
                 bool nativeEnabled, std::optional<std::int64_t> nativeLimit, std::string backend,
                 Date startedAt, std::optional<Date> lastHeartbeat = std::nullopt,
                 std::optional<std::int64_t> protocolVersion = std::nullopt);

    std::string version;
    /// Absent in daemons older than protocol version 2.
    std::optional<std::int64_t> protocolVersion;
    std::int64_t pid;
    /// The daemon holds the adapter cut that it made itself.
    bool adapterCut;
    /// The daemon has disabled system sleep and will restore it.
    bool sleepDisabledByHelper;
    bool nativeEnabled;
    /// The native limit in percent; absent when the native client reports none.
    std::optional<std::int64_t> nativeLimit;
    /// "nativeMCL" or "smc".
    std::string backend;
    Date startedAt;
    /// Absent until the daemon's first request.
    std::optional<Date> lastHeartbeat;

    /// The protocol version, counting a daemon that reports none as version 1.
    std::int64_t effectiveProtocolVersion() const { return protocolVersion.value_or(1); }

    /// The JSON object; throws HelperEncodingError for a date that is not finite.
    nlohmann::json toJSON() const;
    /// Reads a JSON object; throws HelperDecodingError, naming fields under `path`.
    static HelperStatus fromJSON(const nlohmann::json& object, const std::string& path = {});

    bool operator==(const HelperStatus&) const = default;
};

}  // namespace halvex
