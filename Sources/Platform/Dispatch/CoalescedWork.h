#pragma once

#include <functional>
#include <memory>

#include "Platform/Dispatch/DispatchQueue.h"

namespace halvex {

/// Runs one piece of work at most once per `interval` seconds on a queue, however often it
/// is asked for: the first request after a quiet spell runs it at once, and every request
/// within the interval that follows is folded into one run at its end. For work that only
/// the latest state matters to (writing settings out), so that a burst of changes costs
/// one run, not one per change.
///
/// Used on the queue's own thread. A run still waiting when this goes is dropped: `flush`
/// first to keep it.
class CoalescedWork {
public:
    CoalescedWork(std::shared_ptr<DispatchQueue> queue, double interval, std::function<void()> work);
    ~CoalescedWork();
    CoalescedWork(const CoalescedWork&) = delete;
    CoalescedWork& operator=(const CoalescedWork&) = delete;

    /// Runs the work now, or once the interval since the last run has passed.
    void request();
    /// Runs a waiting run now; nothing when none waits.
    void flush();
    /// A run waits for the end of the interval.
    bool waiting() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace halvex
