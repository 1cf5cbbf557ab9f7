#pragma once

#include <atomic>
#include <memory>
#include <string_view>

#include "HalvexCore/MCL/MCLStatus.h"
#include "HalvexHelper/NativeLimitSystem.h"
#include "Platform/Clock.h"

namespace halvex {

/// The native charge limit as the daemon sets it: through the smart-charge client and
/// the limit's preference domain, each change confirmed by polling the client's status.
class HelperNativeLimit {
public:
    /// The limit's preference domain.
    static constexpr std::string_view domain = "com.apple.smartcharging.topoffprotection";
    /// The notification posted after the domain changed.
    static constexpr std::string_view changedNotification = "com.apple.smartcharging.defaultschanged";
    /// The pause between two status reads of a poll.
    static constexpr double pollInterval = 0.1;

    HelperNativeLimit(std::shared_ptr<NativeLimitSystem> system, std::shared_ptr<Sleeper> sleeper);

    MCLStatus status() { return system_->status(); }

    /// Sets the limit to `percent` (20 to 100) and waits until the client reports it;
    /// throws HelperFailure or MCLError.
    void set(int percent);
    /// Turns the limit on and waits until the client reports it on.
    void enable();
    /// Turns the limit off and waits until the client reports it off.
    void clear();
    /// Makes every poll, running or later, give up at once (the daemon is stopping).
    void cancel() { cancelled_ = true; }

private:
    /// Reads the status up to `attempts` times, pausing after each read that does not
    /// satisfy `done`; true at the first that does.
    template <class Done>
    bool poll(int attempts, Done done);
    bool pollForLimit(int percent);

    std::shared_ptr<NativeLimitSystem> system_;
    std::shared_ptr<Sleeper> sleeper_;
    std::atomic<bool> cancelled_{false};
};

}  // namespace halvex
