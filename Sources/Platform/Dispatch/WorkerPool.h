#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Clock.h"
#include "Platform/Dispatch/PendingWork.h"

namespace halvex {

/// The threads behind a serial queue (at most one thread) or a concurrent queue
/// (up to `maxThreads`). Threads start when work arrives and stay until `stop()`. They run
/// at the priority of the thread that made the pool, not of the one whose work started them.
class WorkerPool : public std::enable_shared_from_this<WorkerPool> {
public:
    using Task = std::function<void()>;

    WorkerPool(std::string label, std::shared_ptr<Clock> clock, std::size_t maxThreads);
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    /// Adds ready work after any delayed work that has fallen due; dropped once stopping.
    void submit(Task task);
    /// Adds work that becomes ready at the clock uptime `deadline`; dropped once stopping.
    void submitAt(double deadline, Task task);
    /// True on one of this pool's threads.
    bool isCurrent() const;
    /// Waits until no work is ready, due or running. Not from the pool's own threads.
    void flush();
    /// Finishes the ready work, drops the delayed work and joins the threads. A pool
    /// stopped from its own thread lets that thread finish the ready work and end alone.
    void stop();

private:
    void workerLoop();
    void growLocked();
    void promoteLocked();

    const std::string label_;
    const std::shared_ptr<Clock> clock_;
    const std::size_t maxThreads_;
    const int priority_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;  // workers: new work, a deadline or stop
    std::condition_variable idle_;  // flush: nothing ready and nothing running
    PendingWork pending_;
    std::vector<std::thread> threads_;
    std::size_t idleThreads_ = 0;
    std::size_t startingThreads_ = 0;
    std::size_t running_ = 0;
    bool stopping_ = false;
};

}  // namespace halvex
