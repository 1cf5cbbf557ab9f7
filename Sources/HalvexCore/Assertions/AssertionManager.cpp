/*
 * Keeps each power assertion as one identifier in which 0 means not held, so that repeated calls
 * with the same state neither create a second assertion nor release one twice.
 */
#include "HalvexCore/Assertions/AssertionManager.h"

#include "Platform/IOKit/PowerAssertions.h"

namespace halvex {

void AssertionManager::set(std::uint32_t& id, std::string_view type, bool on, std::string_view reason) {
    if (on) {
        if (id != 0) return;  // already held; its name stays
        iokit::AssertionID created = 0;
        // A failure leaves 0, so the next call with on tries again.
        if (iokit::createAssertionWithName(type, iokit::kAssertionLevelOn, reason, &created) ==
            iokit::kIOReturnSuccess) {
            id = created;
        }
    } else if (id != 0) {
        iokit::releaseAssertion(id);
        // Cleared whatever the release returned, so the next call with on creates a new assertion.
        id = 0;
    }
}

void AssertionManager::setPreventSleep(bool on, std::string_view reason) {
    set(preventSleepID_, iokit::kAssertionPreventSystemSleep, on, reason);
}

void AssertionManager::setDisplayAwake(bool on, std::string_view reason) {
    set(displayAwakeID_, iokit::kAssertionNoDisplaySleep, on, reason);
}

// The empty type and reason go unused, since releasing needs the identifier alone.
void AssertionManager::releaseAll() {
    set(preventSleepID_, {}, false, {});
    set(displayAwakeID_, {}, false, {});
}

}  // namespace halvex
