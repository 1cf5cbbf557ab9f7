#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace halvex {

/// What the workspace announces around system sleep.
enum class SleepWakeEvent { willSleep, didWake };

/// The laptop going to sleep and waking, with the announcements subscribers follow.
/// Thread-safe.
class SystemSleep {
public:
    /// Announcements kept for subscribers that look late; older ones are dropped.
    static constexpr std::size_t keptEvents = 64;

    /// Goes to sleep; nothing when already asleep.
    void sleep();
    /// Wakes; nothing when awake.
    void wake();
    bool isAsleep() const;

    /// How many announcements there have been; a subscriber's starting cursor.
    std::uint64_t eventCount() const;
    /// The announcements numbered `cursor` and later that are still kept, oldest first;
    /// moves `cursor` past the last one.
    std::vector<SleepWakeEvent> eventsSince(std::uint64_t& cursor) const;

private:
    void announce(SleepWakeEvent event);

    mutable std::mutex mutex_;
    bool asleep_ = false;
    std::deque<SleepWakeEvent> events_;
    /// Number of the first kept announcement.
    std::uint64_t firstKept_ = 0;
};

}  // namespace halvex
