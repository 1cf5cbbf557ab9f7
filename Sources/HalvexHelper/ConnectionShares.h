#pragma once

#include <sys/types.h>

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "Platform/UserShares.h"

namespace halvex {

/// The connections the daemon holds at once, shared between its peers' users so that no
/// user can use up its descriptors: a user other than root holds a quarter at most, a
/// quarter is kept for root and one for the user at the console. A connection holds its
/// place from its accept until it is closed, its request handed on or not.
class ConnectionShares : public std::enable_shared_from_this<ConnectionShares> {
public:
    /// Most connections held at once, however many descriptors the process may open: what
    /// each of them costs stays bounded.
    static constexpr std::size_t maxConnections = 1024;
    /// Descriptors left for the daemon's own work besides its connections: its log lines,
    /// the laptop's links, the programs it runs and their pipes, the console-user lookups.
    static constexpr std::size_t keptForOwnWork = 64;
    /// The fewest connections held at once, on a process short of descriptors.
    static constexpr std::size_t minConnections = 16;

    /// How many connections this process can hold beside what it has open now, by its
    /// descriptor limit.
    static std::size_t capacityForThisProcess();

    /// One connection's place; given back when destroyed or released.
    class Hold {
    public:
        Hold() = default;
        Hold(Hold&& other) noexcept;
        Hold& operator=(Hold&& other) noexcept;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold() { release(); }
        void release();

    private:
        friend class ConnectionShares;
        Hold(std::shared_ptr<ConnectionShares> shares, uid_t uid) : shares_(std::move(shares)), uid_(uid) {}
        std::shared_ptr<ConnectionShares> shares_;
        uid_t uid_ = 0;
    };

    static std::shared_ptr<ConnectionShares> make(std::size_t capacity);

    /// A place for one more connection of `uid`, `consoleUid` being at the console; none
    /// when that would pass the user's share or take from root's or the console user's.
    std::optional<Hold> take(uid_t uid, uid_t consoleUid);
    /// What one user other than root may hold at once.
    std::size_t perUser() const { return shares_.perUser(); }
    std::size_t capacity() const { return shares_.capacity(); }
    /// Connections `uid` holds now.
    std::size_t heldBy(uid_t uid) const;

private:
    explicit ConnectionShares(std::size_t capacity) : shares_(capacity) {}
    void giveBack(uid_t uid);

    UserShares shares_;
    mutable std::mutex mutex_;
    std::map<uid_t, std::size_t> held_;
    std::size_t total_ = 0;
};

}  // namespace halvex
