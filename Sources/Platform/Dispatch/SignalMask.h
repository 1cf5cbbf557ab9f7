#pragma once

#include <initializer_list>

namespace halvex {

/// Signals that are watched by a SignalSource must be blocked in every thread,
/// or the kernel delivers them to some thread's default action instead. Threads
/// inherit the mask of the thread that starts them, so `main()` blocks them
/// first, before any thread starts.
class SignalMask {
public:
    /// Blocks `signals` in the calling thread; throws DispatchError on failure.
    static void block(std::initializer_list<int> signals);
    /// True when `signal` is blocked in the calling thread.
    static bool isBlocked(int signal);
};

}  // namespace halvex
