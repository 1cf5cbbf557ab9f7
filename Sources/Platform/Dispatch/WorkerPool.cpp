#include "Platform/Dispatch/WorkerPool.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "Platform/Dispatch/DispatchError.h"
#include "Platform/Dispatch/ThreadName.h"
#include "Platform/Dispatch/ThreadQuality.h"

namespace halvex {
namespace {

thread_local const WorkerPool* tCurrentPool = nullptr;

// A thread waiting for a deadline measured by an injected clock cannot know when
// a manual clock jumps; it re-reads the clock at least this often. Anyone who
// submits work or flushes wakes it at once.
constexpr double maximumWaitSeconds = 60.0;

std::chrono::duration<double> waitFor(double seconds) {
    if (!(seconds > 0)) return std::chrono::duration<double>(0);
    return std::chrono::duration<double>(std::min(seconds, maximumWaitSeconds));
}

void runTask(WorkerPool::Task& task) noexcept {
    task();
}

}  // namespace

WorkerPool::WorkerPool(std::string label, std::shared_ptr<Clock> clock, std::size_t maxThreads)
    : label_(std::move(label)),
      clock_(std::move(clock)),
      maxThreads_(std::max<std::size_t>(maxThreads, 1)),
      priority_(ThreadQuality::currentPriority()) {}

void WorkerPool::submit(Task task) {
    Task dropped;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            dropped = std::move(task);
        } else {
            promoteLocked();
            pending_.push(std::move(task));
            growLocked();
            wake_.notify_one();
        }
    }
}

void WorkerPool::submitAt(double deadline, Task task) {
    Task dropped;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            dropped = std::move(task);
        } else {
            pending_.pushAt(deadline, std::move(task));
            // Someone must be waiting to see the deadline pass.
            if (idleThreads_ + startingThreads_ == 0 && threads_.size() < maxThreads_) {
                threads_.emplace_back([self = shared_from_this()] { self->workerLoop(); });
                ++startingThreads_;
            }
            wake_.notify_all();
        }
    }
}

bool WorkerPool::isCurrent() const {
    return tCurrentPool == this;
}

void WorkerPool::flush() {
    if (isCurrent()) throw DispatchError("The queue " + label_ + " cannot wait for itself");
    std::unique_lock lock(mutex_);
    for (;;) {
        promoteLocked();
        if (!pending_.hasReady() && running_ == 0) return;
        idle_.wait(lock);
    }
}

void WorkerPool::stop() {
    std::vector<std::thread> threads;
    std::vector<Task> dropped;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        promoteLocked();  // work already due counts as submitted
        stopping_ = true;
        dropped = pending_.takeDelayed();
        threads.swap(threads_);
        wake_.notify_all();
    }
    dropped.clear();
    for (auto& thread : threads) {
        if (thread.get_id() == std::this_thread::get_id()) {
            thread.detach();
        } else {
            thread.join();
        }
    }
}

void WorkerPool::promoteLocked() {
    if (stopping_) return;
    if (pending_.promoteDue(clock_->uptime()) == 0) return;
    growLocked();
    wake_.notify_all();
}

void WorkerPool::growLocked() {
    while (threads_.size() < maxThreads_ && pending_.readyCount() > idleThreads_ + startingThreads_) {
        threads_.emplace_back([self = shared_from_this()] { self->workerLoop(); });
        ++startingThreads_;  // the new thread waits for the lock before counting itself down
    }
}

void WorkerPool::workerLoop() {
    ThreadName::setCurrent(label_);
    // A new thread takes the priority of the one that started it, which may have raised its own.
    if (ThreadQuality::currentPriority() != priority_) ThreadQuality::setCurrentPriority(priority_);
    tCurrentPool = this;
    std::unique_lock lock(mutex_);
    --startingThreads_;
    for (;;) {
        promoteLocked();
        if (pending_.hasReady()) {
            Task task = pending_.popReady();
            ++running_;
            lock.unlock();
            runTask(task);
            task = nullptr;  // its captures go before the queue can count as idle
            lock.lock();
            --running_;
            if (running_ == 0 && !pending_.hasReady()) idle_.notify_all();
            continue;
        }
        if (stopping_) break;
        ++idleThreads_;
        if (const auto deadline = pending_.earliestDeadline()) {
            wake_.wait_for(lock, waitFor(*deadline - clock_->uptime()));
        } else {
            wake_.wait(lock);
        }
        --idleThreads_;
    }
    tCurrentPool = nullptr;
}

}  // namespace halvex
