/*
 * Folds a burst of requests into one run by keeping the time of the last run and whether another
 * waits. The delayed task holds the state weakly, so it does nothing once the owner is gone.
 */
#include "Platform/Dispatch/CoalescedWork.h"

#include <cstdint>
#include <limits>

namespace halvex {

struct CoalescedWork::State {
    std::shared_ptr<DispatchQueue> queue;
    double interval = 0;
    std::function<void()> work;
    // Minus infinity plus any finite interval is still past, so the first request runs at once.
    double lastRun = -std::numeric_limits<double>::infinity();
    bool waiting = false;
    /// Tells the delayed run that is still meant from one a flush already took care of.
    std::uint64_t generation = 0;

    void run() {
        // Settled before the work runs, so that a request made by the work itself waits for the
        // next interval.
        waiting = false;
        ++generation;
        lastRun = queue->clock()->uptime();
        work();
    }
};

CoalescedWork::CoalescedWork(std::shared_ptr<DispatchQueue> queue, double interval,
                             std::function<void()> work)
    : state_(std::make_shared<State>()) {
    state_->queue = std::move(queue);
    state_->interval = interval;
    state_->work = std::move(work);
}

CoalescedWork::~CoalescedWork() = default;

void CoalescedWork::request() {
    State& state = *state_;
    if (state.waiting) return;
    const double due = state.lastRun + state.interval;
    if (!(state.queue->clock()->uptime() < due)) {
        state.run();
        return;
    }
    state.waiting = true;
    state.queue->asyncAt(due, [weak = std::weak_ptr<State>(state_), generation = state.generation] {
        const auto state = weak.lock();
        // With interval 5 and a run at 10, a request at 11 waits for 15; after a flush at 12, the
        // task at 15 finds a newer generation and does nothing.
        if (state && state->waiting && state->generation == generation) state->run();
    });
}

void CoalescedWork::flush() {
    if (state_->waiting) state_->run();
}

bool CoalescedWork::waiting() const {
    return state_->waiting;
}

}  // namespace halvex
