#pragma once

#include <optional>
#include <string>

#include "HalvexCore/Engine/EngineEvent.h"

namespace halvex {

/// How the application shows one charge-engine event: the status text, and the user
/// notification when the event deserves one.
struct EngineEventText {
    struct Notification {
        std::string title;
        std::string body;
        bool operator==(const Notification&) const = default;
    };

    std::string statusText;
    std::optional<Notification> notification;

    bool operator==(const EngineEventText&) const = default;

    /// The texts of `event` (numbers in the C locale).
    static EngineEventText of(const EngineEvent& event);
};

}  // namespace halvex
