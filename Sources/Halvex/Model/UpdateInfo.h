#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace halvex {

/// One newer build as the update service offers it. Only `build` decides whether it
/// is offered; `version` and `notes` are for display, `publishedAt` is carried along.
struct UpdateInfo {
    /// The offered version, for example "1.4.0".
    std::string version{};
    int64_t build = 0;
    /// The oldest system version it runs on, for example "14.3".
    std::optional<std::string> minOS{};
    /// The archive's https address.
    std::string url{};
    /// The archive's length in bytes.
    int64_t size = 0;
    /// SHA-256 of the archive as hexadecimal text.
    std::string sha256{};
    /// Base64 of the Ed25519 signature over the whole archive.
    std::string signature{};
    /// Release notes for the user, at most `longestNotes` bytes (they come unsigned).
    std::optional<std::string> notes{};
    /// The publication time as the service wrote it; not interpreted.
    std::optional<std::string> publishedAt{};

    bool operator==(const UpdateInfo&) const = default;

    /// The most bytes of notes kept, the ellipsis that marks a cut included.
    static constexpr std::size_t longestNotes = 16384;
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
