#pragma once

#include <optional>
#include <string>

#include "Halvex/Model/UpdateInfo.h"
#include "Platform/Date.h"

namespace halvex {

/// How one update check ended.
struct UpdateCheckResult {
    enum class Kind {
        /// A newer build is offered (`info`).
        available,
        /// The check failed (`message`).
        failed,
        upToDate,
        /// The application has no usable update-signing key.
        unavailable,
    };

    static UpdateCheckResult available(UpdateInfo info) { return {Kind::available, std::move(info), {}}; }
    static UpdateCheckResult failed(std::string message) { return {Kind::failed, {}, std::move(message)}; }
    static UpdateCheckResult upToDate() { return {Kind::upToDate, {}, {}}; }
    static UpdateCheckResult unavailable() { return {Kind::unavailable, {}, {}}; }

    Kind kind = Kind::upToDate;
    std::optional<UpdateInfo> info;
    std::string message;

    bool operator==(const UpdateCheckResult&) const = default;
};

/// The latest failed check of a run of failures.
struct UpdateCheckFailure {
    std::string message;
    /// When this check failed.
    Date date;
    /// When the run of failures began.
    Date since;

    bool operator==(const UpdateCheckFailure&) const = default;
};

}  // namespace halvex
