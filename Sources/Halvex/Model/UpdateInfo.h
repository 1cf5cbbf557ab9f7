#pragma once

#include <string>

namespace halvex {

/// One newer build as the update service offers it.
struct UpdateInfo {
    /// The offered version, for example "1.4.0".
    std::string version;

    bool operator==(const UpdateInfo&) const = default;
};

/// Where the install of an offered update stands.
struct UpdatePhase {
    enum class Kind { idle, downloading, installing, failed };

    static UpdatePhase idle() { return {}; }
    static UpdatePhase downloading(double progress) { return {Kind::downloading, progress, {}}; }
    static UpdatePhase installing() { return {Kind::installing, 0, {}}; }
    static UpdatePhase failed(std::string message) { return {Kind::failed, 0, std::move(message)}; }

    Kind kind = Kind::idle;
    /// 0…1 while downloading.
    double progress = 0;
    /// The failure's text.
    std::string message;

    /// A download or an install runs.
    bool isBusy() const { return kind == Kind::downloading || kind == Kind::installing; }
    bool operator==(const UpdatePhase&) const = default;
};

}  // namespace halvex
