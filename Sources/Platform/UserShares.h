#pragma once

#include <sys/types.h>

#include <cstddef>

namespace halvex {

/// How a server shares a bounded table (connections, power assertions) between users,
/// so that no user can fill it and lock the others out: one user other than root holds a
/// quarter at most; a quarter is kept for root, and the console user's quarter is theirs
/// alone whatever the other users hold.
class UserShares {
public:
    explicit constexpr UserShares(std::size_t capacity) : capacity_(capacity) {}

    constexpr std::size_t capacity() const { return capacity_; }
    /// What one user other than root may hold at once.
    constexpr std::size_t perUser() const { return capacity_ / 4; }
    /// Kept free for root whatever the other users hold.
    constexpr std::size_t reservedForRoot() const { return capacity_ / 4; }
    /// Kept free for the user at the console.
    constexpr std::size_t reservedForConsole() const { return perUser(); }

    /// What is held now, counted for one user who asks for one more.
    struct Held {
        /// Everything held, by anyone.
        std::size_t total = 0;
        /// Held by the user who asks.
        std::size_t own = 0;
        /// Held by users who are neither root nor at the console.
        std::size_t others = 0;
    };

    /// True when `uid` may take one more, `consoleUid` being the user at the console.
    constexpr bool admits(uid_t uid, uid_t consoleUid, const Held& held) const {
        if (held.total >= capacity_) return false;
        if (uid == 0) return true;
        if (held.own >= perUser()) return false;
        // The console user's share is theirs alone, so together with root's reserve it is
        // never taken by others; their own share is bounded above.
        return uid == consoleUid || held.others < capacity_ - reservedForRoot() - reservedForConsole();
    }

private:
    std::size_t capacity_;
};

}  // namespace halvex
