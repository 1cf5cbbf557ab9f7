#include "Platform/Dispatch/ConcurrentQueue.h"

#include "Platform/Dispatch/WorkerPool.h"

namespace halvex {

ConcurrentQueue::ConcurrentQueue(std::string label, std::shared_ptr<Clock> clock, std::size_t maxThreads)
    : DispatchQueue(std::move(label), std::move(clock)),
      pool_(std::make_shared<WorkerPool>(this->label(), this->clock(), maxThreads)) {}

ConcurrentQueue::~ConcurrentQueue() {
    pool_->stop();
}

std::shared_ptr<ConcurrentQueue> ConcurrentQueue::global() {
    // Never destroyed: work on it (a delayed exit, say) may still run while the
    // process tears down its statics.
    static auto* instance =
        new std::shared_ptr<ConcurrentQueue>(std::make_shared<ConcurrentQueue>("com.halvex.global"));
    return *instance;
}

void ConcurrentQueue::async(Task work) {
    pool_->submit(std::move(work));
}

void ConcurrentQueue::asyncAt(double deadline, Task work) {
    pool_->submitAt(deadline, std::move(work));
}

bool ConcurrentQueue::isCurrent() const {
    return pool_->isCurrent();
}

void ConcurrentQueue::flush() {
    pool_->flush();
}

}  // namespace halvex
