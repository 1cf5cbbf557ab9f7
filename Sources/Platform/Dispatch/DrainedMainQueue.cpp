/*
 * Lends the calling thread to the queue: drain and run both loop over runOne, which takes a task
 * under the lock and runs it without. A thread-local mark, set while either loop lasts, tells
 * isCurrent which queue the thread serves and keeps the loops from nesting on one queue.
 * Submitters add work under the same mutex and signal the condition on which run sleeps.
 */
#include "Platform/Dispatch/DrainedMainQueue.h"

#include <algorithm>
#include <chrono>

#include "Platform/Dispatch/DispatchError.h"

namespace halvex {
namespace {

thread_local const DrainedMainQueue* tDraining = nullptr;

/// Marks the calling thread as the one running the queue while it lasts.
class DrainingScope {
public:
    explicit DrainingScope(const DrainedMainQueue* queue) : previous_(tDraining) { tDraining = queue; }
    ~DrainingScope() { tDraining = previous_; }
    DrainingScope(const DrainingScope&) = delete;
    DrainingScope& operator=(const DrainingScope&) = delete;

private:
    // Put back at the end, so that a task of one queue can drain another and leave the outer mark
    // as it was.
    const DrainedMainQueue* previous_;
};

// See WorkerPool: a manual clock can jump without telling anyone.
constexpr double longestWaitSeconds = 60.0;

void runQueuedTask(DispatchQueue::Task& task) noexcept {
    task();
}

}  // namespace

DrainedMainQueue::DrainedMainQueue(std::shared_ptr<Clock> clock, std::string label)
    : MainQueue(std::move(label), std::move(clock)) {}

DrainedMainQueue::~DrainedMainQueue() = default;

void DrainedMainQueue::async(Task work) {
    std::lock_guard lock(mutex_);
    // Delayed work already due goes ahead of the new task: work due at 5 runs before a task
    // submitted at 6.
    pending_.promoteDue(clock()->uptime());
    pending_.push(std::move(work));
    wake_.notify_one();
}

void DrainedMainQueue::asyncAt(double deadline, Task work) {
    std::lock_guard lock(mutex_);
    pending_.pushAt(deadline, std::move(work));
    wake_.notify_one();
}

bool DrainedMainQueue::isCurrent() const {
    return tDraining == this;
}

bool DrainedMainQueue::runOne(std::unique_lock<std::mutex>& lock) {
    pending_.promoteDue(clock()->uptime());
    if (!pending_.hasReady()) return false;
    Task task = pending_.popReady();
    lock.unlock();
    runQueuedTask(task);
    // The task's captures are destroyed before the lock is taken again, as their destructors may
    // submit work and the mutex is not recursive.
    task = nullptr;
    lock.lock();
    return true;
}

std::size_t DrainedMainQueue::drain() {
    if (isCurrent()) return 0;
    DrainingScope scope(this);
    std::unique_lock lock(mutex_);
    std::size_t count = 0;
    while (runOne(lock)) ++count;
    return count;
}

void DrainedMainQueue::run() {
    if (isCurrent()) throw DispatchError("The queue " + label() + " is already running");
    DrainingScope scope(this);
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stopRequested_) {
            // The request is used up, so run can be called again; a stop made before run makes the
            // next run return at once.
            stopRequested_ = false;
            return;
        }
        if (runOne(lock)) continue;
        if (const auto deadline = pending_.earliestDeadline()) {
            // A deadline of 200 at uptime 50 waits 60 seconds, not 150, and then the clock is read
            // again.
            const double seconds = std::clamp(*deadline - clock()->uptime(), 0.0, longestWaitSeconds);
            wake_.wait_for(lock, std::chrono::duration<double>(seconds));
        } else {
            wake_.wait(lock);
        }
    }
}

void DrainedMainQueue::stop() {
    std::lock_guard lock(mutex_);
    stopRequested_ = true;
    wake_.notify_all();
}

std::size_t DrainedMainQueue::pendingCount() const {
    std::lock_guard lock(mutex_);
    return pending_.readyCount() + pending_.delayedCount();
}

}  // namespace halvex
