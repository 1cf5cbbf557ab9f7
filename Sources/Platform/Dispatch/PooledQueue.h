#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "Platform/Dispatch/DispatchQueue.h"

namespace halvex {

class WorkerPool;

/// A named queue whose work runs on threads of its own; the serial and the
/// concurrent queue differ only in how many threads that may be.
///
/// Destroying the queue runs the work already submitted, drops delayed work
/// that is not yet due and joins the threads.
class PooledQueue : public DispatchQueue {
public:
    ~PooledQueue() override;

    void async(Task work) override;
    void asyncAt(double deadline, Task work) override;
    bool isCurrent() const override;

    /// Waits until every ready or due item, and whatever they submit that is
    /// ready or due, has run. For tests; throws DispatchError from the queue's
    /// own threads.
    void flush();

protected:
    PooledQueue(std::string label, std::shared_ptr<Clock> clock, std::size_t maxThreads);

private:
    std::shared_ptr<WorkerPool> pool_;
};

}  // namespace halvex
