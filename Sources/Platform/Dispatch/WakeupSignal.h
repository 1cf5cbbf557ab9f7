#pragma once

#include <atomic>
#include <cstdint>

namespace halvex {

/// Wakes one thread that waits with a timeout, for a loop that sleeps between
/// due steps many times a second under a lock of its own.
///
/// A condition variable costs such a loop a system call per wait beyond the
/// wait itself: getting its mutex back marks the mutex contended, so the next
/// release wakes nobody through the kernel. Here the waiter notes the
/// generation while it still holds its lock, releases the lock, and sleeps
/// only while the generation is unchanged; a `notify` made under that lock in
/// between ends the wait at once. The lock stays a plain mutex, taken and
/// released without the kernel while uncontended.
class WakeupSignal {
public:
    /// The generation to hand to `waitFor`; read it while holding the lock.
    std::uint32_t generation() const { return generation_.load(std::memory_order_acquire); }
    /// Ends every wait on an earlier generation, and any about to begin on one.
    void notify();
    /// Sleeps up to `nanoseconds` on the monotonic clock unless the generation
    /// has moved past `seen`. May return early (a notification, an interrupting
    /// signal): the caller looks at what is due and waits again as needed.
    void waitFor(std::uint32_t seen, std::uint64_t nanoseconds);

private:
    std::atomic<std::uint32_t> generation_{0};
};

}  // namespace halvex
