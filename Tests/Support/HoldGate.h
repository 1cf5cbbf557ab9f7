#pragma once

#include <condition_variable>
#include <mutex>

namespace halvex::test {

/// A gate that holds work until the test opens it.
class HoldGate {
public:
    void close();
    void open();
    /// Waits while the gate is closed.
    void pass();
    /// How many are waiting at the gate now.
    int waiting() const;
    /// Waits until something waits at the gate; false when nothing does after `seconds`.
    bool waitUntilWaiting(double seconds) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool closed_ = false;
    int waiting_ = 0;
};

}  // namespace halvex::test
