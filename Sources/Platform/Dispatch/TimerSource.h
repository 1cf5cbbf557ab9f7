#pragma once

#include <functional>
#include <memory>

#include "Platform/Dispatch/DispatchQueue.h"

namespace halvex {

/// A timer whose handler runs on a given queue: first `delay` seconds after it
/// is made, then every `interval` seconds by the queue's clock, until cancelled
/// or destroyed. Firings missed while the queue was busy (or a manual clock
/// jumped) are merged into one, and the timer keeps its phase.
class TimerSource {
public:
    /// An `interval` that is not a positive finite number makes a one-shot
    /// timer; a negative or NaN `delay` means at once, an infinite one never.
    TimerSource(std::shared_ptr<DispatchQueue> queue, double delay, double interval,
                std::function<void()> handler);
    ~TimerSource();
    TimerSource(const TimerSource&) = delete;
    TimerSource& operator=(const TimerSource&) = delete;

    /// Stops further firings; a handler already running finishes. Idempotent.
    void cancel();
    bool isCancelled() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace halvex
