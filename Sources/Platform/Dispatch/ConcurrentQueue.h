#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "Platform/Dispatch/DispatchQueue.h"

namespace halvex {

class WorkerPool;

/// A named queue that runs its work side by side: each item starts in
/// submission order on the first free thread; threads are added while work
/// waits, up to `maxThreads`, so that work which blocks for a while (a slow
/// client) does not hold up the rest.
///
/// Destroying the queue runs the work already submitted, drops delayed work
/// that is not yet due and joins the threads.
class ConcurrentQueue final : public DispatchQueue {
public:
    static constexpr std::size_t defaultMaxThreads = 64;

    explicit ConcurrentQueue(std::string label, std::shared_ptr<Clock> clock = SystemClock::shared(),
                             std::size_t maxThreads = defaultMaxThreads);
    ~ConcurrentQueue() override;

    /// The process-wide queue for work that belongs to no queue of its own. It
    /// lives until the process exits (work still waiting then is dropped).
    static std::shared_ptr<ConcurrentQueue> global();

    void async(Task work) override;
    void asyncAt(double deadline, Task work) override;
    bool isCurrent() const override;

    /// Waits until no work is ready, due or running. For tests; throws
    /// DispatchError from the queue's own threads.
    void flush();

private:
    std::shared_ptr<WorkerPool> pool_;
};

}  // namespace halvex
