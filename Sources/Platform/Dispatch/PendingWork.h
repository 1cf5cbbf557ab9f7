#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace halvex {

/// The work a queue holds: a first-in-first-out list of ready tasks and the
/// delayed tasks waiting for their deadline. Not thread-safe; its owner locks.
class PendingWork {
public:
    using Task = std::function<void()>;

    void push(Task task);
    /// Holds `task` until the clock's uptime reaches `deadline` (NaN: due at once).
    void pushAt(double deadline, Task task);

    /// Moves every delayed task whose deadline is at or before `now` to the end
    /// of the ready list, earliest deadline first (ties in submission order).
    std::size_t promoteDue(double now);

    bool hasReady() const { return !ready_.empty(); }
    std::size_t readyCount() const { return ready_.size(); }
    Task popReady();

    std::optional<double> earliestDeadline() const;
    std::size_t delayedCount() const { return delayed_.size(); }

    /// Removes and returns every delayed task (to be destroyed outside the owner's lock).
    std::vector<Task> takeDelayed();

private:
    struct Delayed {
        double deadline;
        std::uint64_t sequence;
        Task task;
    };
    static bool later(const Delayed& a, const Delayed& b);

    std::deque<Task> ready_;
    std::vector<Delayed> delayed_;  // a min-heap by (deadline, sequence)
    std::uint64_t nextSequence_ = 0;
};

}  // namespace halvex
