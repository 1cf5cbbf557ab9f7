#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "HalvexCore/HelperProtocol/HelperBytes.h"
#include "HalvexCore/HelperProtocol/HelperCodingError.h"
#include "HalvexCore/HelperProtocol/HelperCommand.h"

namespace halvex {

/// One request to the daemon: a command with the arguments that command takes.
struct HelperRequest {
    /// A new request with a freshly generated `id`; callers never choose one.
    explicit HelperRequest(HelperCommand command, std::optional<std::string> key = std::nullopt,
                           std::optional<std::int64_t> value = std::nullopt,
                           std::optional<HelperBytes> bytes = std::nullopt,
                           std::optional<bool> flag = std::nullopt);

    std::string id;
    HelperCommand command;
    /// The four-character SMC key, for `smcRead` and `smcWrite`.
    std::optional<std::string> key;
    /// The limit in percent for `nativeSet`, the LED mode for `magsafeLED`.
    std::optional<std::int64_t> value;
    /// The data to write, for `smcWrite`.
    std::optional<HelperBytes> bytes;
    /// The on/off argument for `adapterCut`, `sleepDisabled` and `lowPowerMode`.
    std::optional<bool> flag;

    /// Compact JSON text without the newline; never throws for bad UTF-8 (it is replaced).
    std::string encode() const;
    /// Reads one line (without its newline); throws HelperDecodingError.
    static HelperRequest decode(std::string_view line);

    bool operator==(const HelperRequest&) const = default;
};

}  // namespace halvex
