#include "HalvexHelper/RequestOrder.h"

#include <utility>

namespace halvex {

void RequestOrder::finish(std::uint64_t ticket, std::function<void()> handOn) {
    std::lock_guard lock(mutex_);
    waiting_.emplace(ticket, std::move(handOn));
    for (auto next = waiting_.begin(); next != waiting_.end() && next->first == nextTurn_;
         next = waiting_.begin()) {
        const std::function<void()> turn = std::move(next->second);
        waiting_.erase(next);
        ++nextTurn_;
        if (turn) turn();
    }
}

}  // namespace halvex
