/*
 * Runs a handler through delayed work on a queue. Each firing submits the next one only after the
 * handler returns, so at most one is outstanding. Queued firings hold the state weakly and do
 * nothing once the timer is gone.
 */
#include "Platform/Dispatch/TimerSource.h"

#include <atomic>
#include <cmath>

#include "Platform/Dispatch/DispatchError.h"

namespace halvex {

struct TimerSource::State : std::enable_shared_from_this<State> {
    std::shared_ptr<DispatchQueue> queue;
    std::function<void()> handler;
    double interval = 0;
    std::atomic<bool> cancelled{false};
    // Touched only by `schedule` and `fire`, which never overlap: the next firing
    // is submitted after the handler has returned.
    double deadline = 0;

    void schedule() {
        std::weak_ptr<State> weak = weak_from_this();
        queue->asyncAt(deadline, [weak] {
            if (auto state = weak.lock()) state->fire();
        });
    }

    void fire() {
        if (cancelled) return;
        handler();
        // The handler may have cancelled the timer. The negated comparison also catches NaN.
        if (cancelled || !(interval > 0) || !std::isfinite(interval)) return;
        const double now = queue->clock()->uptime();
        deadline += interval;
        // Skips missed firings but keeps the phase: with deadline 10, interval 5 and now 23, the
        // deadline becomes 15, then gains (floor(8 / 5) + 1) * 5 = 10, giving 25.
        if (deadline <= now) deadline += (std::floor((now - deadline) / interval) + 1) * interval;
        schedule();
    }
};

TimerSource::TimerSource(std::shared_ptr<DispatchQueue> queue, double delay, double interval,
                         std::function<void()> handler)
    : state_(std::make_shared<State>()) {
    if (!queue) throw DispatchError("A timer needs a queue");
    state_->queue = std::move(queue);
    state_->handler = std::move(handler);
    state_->interval = interval;
    if (std::isinf(delay) && delay > 0) return;  // never fires
    // Written as a negation so that NaN becomes 0 too.
    if (!(delay > 0)) delay = 0;
    state_->deadline = state_->queue->clock()->uptime() + delay;
    state_->schedule();
}

TimerSource::~TimerSource() {
    cancel();
}

void TimerSource::cancel() {
    state_->cancelled = true;
}

bool TimerSource::isCancelled() const {
    return state_->cancelled;
}

}  // namespace halvex
