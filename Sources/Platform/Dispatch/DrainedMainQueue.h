#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Dispatch/PendingWork.h"

namespace halvex {

/// A main queue without an event loop: work waits until the owning thread
/// drains it, and runs there in submission order (delayed work once due, by the
/// injected clock). Any thread may submit. A test calls `drain()`; a program
/// without an interface parks its main thread in `run()`.
class DrainedMainQueue final : public MainQueue {
public:
    explicit DrainedMainQueue(std::shared_ptr<Clock> clock = SystemClock::shared(),
                              std::string label = "main");
    ~DrainedMainQueue() override;

    void async(Task work) override;
    void asyncAt(double deadline, Task work) override;
    /// True on the thread that is draining or running the queue.
    bool isCurrent() const override;

    /// Runs, on the calling thread, every item that is ready or due, and what
    /// they submit that is ready or due, until none is left; returns how many
    /// ran. Inside the queue's own work it runs nothing and returns 0.
    std::size_t drain();
    /// Runs work as it arrives and falls due until `stop()` is called.
    void run();
    /// Makes `run()` return after the item in progress.
    void stop();

    /// Items submitted and not yet run, delayed ones included.
    std::size_t pendingCount() const;

private:
    bool runOne(std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    PendingWork pending_;
    bool stopRequested_ = false;
};

}  // namespace halvex
