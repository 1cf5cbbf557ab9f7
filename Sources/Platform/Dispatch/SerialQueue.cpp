/*
 * Passes queue operations to a WorkerPool capped at one thread, so no two items overlap.
 */
#include "Platform/Dispatch/SerialQueue.h"

#include "Platform/Dispatch/WorkerPool.h"

namespace halvex {

// Both parameters are moved from before the pool is made, so it reads them back through the
// accessors.
SerialQueue::SerialQueue(std::string label, std::shared_ptr<Clock> clock)
    : DispatchQueue(std::move(label), std::move(clock)),
      pool_(std::make_shared<WorkerPool>(this->label(), this->clock(), 1)) {}

SerialQueue::~SerialQueue() {
    pool_->stop();
}

void SerialQueue::async(Task work) {
    pool_->submit(std::move(work));
}

void SerialQueue::asyncAt(double deadline, Task work) {
    pool_->submitAt(deadline, std::move(work));
}

bool SerialQueue::isCurrent() const {
    return pool_->isCurrent();
}

void SerialQueue::flush() {
    pool_->flush();
}

}  // namespace halvex
