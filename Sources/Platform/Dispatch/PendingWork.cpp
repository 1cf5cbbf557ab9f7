/*
 * Keeps ready tasks in arrival order and delayed ones in a heap. Delayed tasks become ready only
 * through promoteDue, so the owner calls it before it looks for ready work.
 */
#include "Platform/Dispatch/PendingWork.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace halvex {

bool PendingWork::later(const Delayed& a, const Delayed& b) {
    // The standard heap keeps its greatest item in front, so ordering by "later" puts the earliest
    // there.
    if (a.deadline != b.deadline) return a.deadline > b.deadline;
    return a.sequence > b.sequence;
}

void PendingWork::push(Task task) {
    ready_.push_back(std::move(task));
}

void PendingWork::pushAt(double deadline, Task task) {
    // NaN compares false with everything and would break the heap's order.
    if (std::isnan(deadline)) deadline = -std::numeric_limits<double>::infinity();  // due at once
    delayed_.push_back(Delayed{deadline, nextSequence_++, std::move(task)});
    std::push_heap(delayed_.begin(), delayed_.end(), later);
}

std::size_t PendingWork::promoteDue(double now) {
    std::size_t moved = 0;
    while (!delayed_.empty() && delayed_.front().deadline <= now) {
        std::pop_heap(delayed_.begin(), delayed_.end(), later);
        ready_.push_back(std::move(delayed_.back().task));
        delayed_.pop_back();
        ++moved;
    }
    return moved;
}

PendingWork::Task PendingWork::popReady() {
    // The ready list must not be empty; callers check hasReady first.
    Task task = std::move(ready_.front());
    ready_.pop_front();
    return task;
}

std::optional<double> PendingWork::earliestDeadline() const {
    if (delayed_.empty()) return std::nullopt;
    return delayed_.front().deadline;
}

std::vector<PendingWork::Task> PendingWork::takeDelayed() {
    std::vector<Task> tasks;
    tasks.reserve(delayed_.size());
    // The tasks come out in the heap's order, which is not fully sorted by deadline.
    for (auto& item : delayed_) tasks.push_back(std::move(item.task));
    delayed_.clear();
    return tasks;
}

}  // namespace halvex
