/*
 * Records each real change between sleeping and waking as a numbered announcement that subscribers
 * read with their own cursors.
 */
#include "Machine/SystemSleep.h"

namespace halvex {

void SystemSleep::sleep() {
    std::lock_guard lock(mutex_);
    if (asleep_) return;
    asleep_ = true;
    announce(SleepWakeEvent::willSleep);
}

void SystemSleep::wake() {
    std::lock_guard lock(mutex_);
    if (!asleep_) return;
    asleep_ = false;
    announce(SleepWakeEvent::didWake);
}

bool SystemSleep::isAsleep() const {
    std::lock_guard lock(mutex_);
    return asleep_;
}

std::uint64_t SystemSleep::eventCount() const {
    std::lock_guard lock(mutex_);
    return firstKept_ + events_.size();
}

std::vector<SleepWakeEvent> SystemSleep::eventsSince(std::uint64_t& cursor) const {
    std::lock_guard lock(mutex_);
    std::vector<SleepWakeEvent> result;
    const std::uint64_t end = firstKept_ + events_.size();
    // After 70 announcements firstKept_ is 6, so a cursor of 0 reads numbers 6 to 69 and ends at
    // 70.
    for (std::uint64_t n = std::max(cursor, firstKept_); n < end; ++n)
        result.push_back(events_[n - firstKept_]);
    cursor = std::max(cursor, end);
    return result;
}

// The caller must hold the mutex. Dropping an event raises firstKept_, so numbers stay stable.
void SystemSleep::announce(SleepWakeEvent event) {
    events_.push_back(event);
    if (events_.size() > keptEvents) {
        events_.pop_front();
        ++firstKept_;
    }
}

}  // namespace halvex
