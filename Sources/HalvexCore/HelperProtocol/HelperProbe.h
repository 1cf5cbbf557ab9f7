#pragma once

#include <optional>
#include <string>

#include "HalvexCore/HelperProtocol/HelperStatus.h"

namespace halvex {

/// The outcome of one health probe of the daemon.
class HelperProbe {
public:
    enum class Kind { connected, failed, missingSocket, notRunning, permissionDenied, timeout };

    static HelperProbe connected(HelperStatus status) {
        return HelperProbe(Kind::connected, std::move(status), {});
    }
    static HelperProbe failed(std::string text) {
        return HelperProbe(Kind::failed, std::nullopt, std::move(text));
    }
    static HelperProbe missingSocket() { return HelperProbe(Kind::missingSocket, std::nullopt, {}); }
    static HelperProbe notRunning() { return HelperProbe(Kind::notRunning, std::nullopt, {}); }
    static HelperProbe permissionDenied() { return HelperProbe(Kind::permissionDenied, std::nullopt, {}); }
    static HelperProbe timeout() { return HelperProbe(Kind::timeout, std::nullopt, {}); }

    Kind kind() const { return kind_; }
    bool isConnected() const { return kind_ == Kind::connected; }
    /// The daemon's status when connected.
    const std::optional<HelperStatus>& status() const { return status_; }
    /// The failure text of `failed`; empty otherwise.
    const std::string& failureText() const { return text_; }
    /// One line for diagnostics, for example "connected (v1.3.8, protocol 2)".
    std::string summary() const;

    bool operator==(const HelperProbe&) const = default;

private:
    HelperProbe(Kind kind, std::optional<HelperStatus> status, std::string text)
        : kind_(kind), status_(std::move(status)), text_(std::move(text)) {}

    Kind kind_;
    std::optional<HelperStatus> status_;
    std::string text_;
};

}  // namespace halvex
