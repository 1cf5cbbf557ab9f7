#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "HalvexHelper/ConsoleUserSource.h"

namespace halvex {

/// The console user as the system reports it, kept from one announced change to the next
/// where the system announces them, and asked for afresh every time where it does not.
class CurrentConsoleUser {
public:
    explicit CurrentConsoleUser(std::shared_ptr<ConsoleUserSource> source);

    /// Starts keeping the answer from the system's announcements; without them, or once
    /// they stop, every question goes to the system. Safe to repeat.
    void follow();
    /// The system's current answer: nothing when it names no console user.
    std::optional<UserIds> copyConsoleUser() const;

private:
    /// What the announcements keep, shared with their callbacks.
    struct Kept {
        std::mutex mutex;
        bool following = false;
        bool ended = false;
        std::optional<UserIds> user;
    };

    std::shared_ptr<ConsoleUserSource> source_;
    std::shared_ptr<Kept> kept_;
    std::shared_ptr<void> watch_;
};

}  // namespace halvex
