/*
 * Hands queue operations to a WorkerPool, which does the ordering, waiting and threading.
 */
#include "Platform/Dispatch/PooledQueue.h"

#include "Platform/Dispatch/WorkerPool.h"

namespace halvex {

PooledQueue::PooledQueue(std::string label, std::shared_ptr<Clock> clock, std::size_t maxThreads)
    : DispatchQueue(std::move(label), std::move(clock)),
      pool_(std::make_shared<WorkerPool>(this->label(), this->clock(), maxThreads)) {}

PooledQueue::~PooledQueue() {
    // Each worker thread holds a shared pointer to the pool, so dropping `pool_` alone would
    // neither end nor join them.
    pool_->stop();
}

void PooledQueue::async(Task work) {
    pool_->submit(std::move(work));
}

void PooledQueue::asyncAt(double deadline, Task work) {
    pool_->submitAt(deadline, std::move(work));
}

bool PooledQueue::isCurrent() const {
    return pool_->isCurrent();
}

void PooledQueue::flush() {
    pool_->flush();
}

}  // namespace halvex
