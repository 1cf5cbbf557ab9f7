#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace halvex {

/// Hands requests on in the order their lines were taken, though each is decoded on a
/// concurrent queue: one decoded early waits for those taken before it.
class RequestOrder {
public:
    /// The next ticket, in the order the lines are taken; from one thread only.
    std::uint64_t take() { return nextTicket_++; }

    /// Marks `ticket` as decoded, with what hands its request on (empty when there is
    /// nothing to hand on: a refused peer, an unreadable line); then runs, in ticket
    /// order, each hand-on whose turn has come. They run one at a time, under a lock, so
    /// each must only post its work. Callable from any thread.
    void finish(std::uint64_t ticket, std::function<void()> handOn);

private:
    std::uint64_t nextTicket_ = 0;
    std::mutex mutex_;
    std::uint64_t nextTurn_ = 0;
    /// Decoded requests whose turn has not come, by ticket.
    std::map<std::uint64_t, std::function<void()>> waiting_;
};

}  // namespace halvex
