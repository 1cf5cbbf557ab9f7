#pragma once

namespace halvex {

/// The platform's quality-of-service classes for threads. Linux has none, so
/// each class uses the levers an unprivileged thread has.
class ThreadQuality {
public:
    /// For a thread that must wake on time: the smallest timer slack, so that
    /// its timed waits end when asked instead of up to 50 µs later.
    static void setUserInteractive();

    /// The calling thread's nice value.
    static int currentPriority();
    /// Gives the calling thread nice value `nice`; false when refused (a lower value than it
    /// has needs the right to raise priority).
    static bool setCurrentPriority(int nice);
};

}  // namespace halvex
