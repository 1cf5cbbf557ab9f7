/*
 * Blocks callers of pass() while the gate is closed and counts them, so a test can wait until work
 * has arrived before it acts.
 */
#include "Support/HoldGate.h"

#include <chrono>

namespace halvex::test {

void HoldGate::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
}

void HoldGate::open() {
    {
        std::lock_guard lock(mutex_);
        closed_ = false;
    }
    changed_.notify_all();
}

void HoldGate::pass() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    // Wakes waitUntilWaiting, which shares this condition variable with the held callers; hence
    // notify_all throughout.
    changed_.notify_all();
    changed_.wait(lock, [this] { return !closed_; });
    --waiting_;
}

int HoldGate::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

bool HoldGate::waitUntilWaiting(double seconds) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return waiting_ > 0; });
}

}  // namespace halvex::test
