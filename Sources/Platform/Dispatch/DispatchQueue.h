#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "Platform/Clock.h"

namespace halvex {

/// A place where work runs: the common face of serial, concurrent and main queues.
///
/// Work must not throw: an exception that escapes a task ends the process, as it
/// would on any thread. `sync` is the exception: it hands the error to its caller.
class DispatchQueue {
public:
    using Task = std::function<void()>;

    DispatchQueue(std::string label, std::shared_ptr<Clock> clock);
    virtual ~DispatchQueue() = default;
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    /// The full label, as logs show it (thread names carry only a shortened form).
    const std::string& label() const { return label_; }
    /// The clock by which delayed work and timers on this queue fall due.
    const std::shared_ptr<Clock>& clock() const { return clock_; }

    /// Submits work and returns at once.
    virtual void async(Task work) = 0;
    /// Submits work that becomes ready once the clock's uptime reaches `deadline`.
    virtual void asyncAt(double deadline, Task work) = 0;
    /// True while the calling thread is running this queue's work.
    virtual bool isCurrent() const = 0;

    /// Submits work that becomes ready `seconds` from now by the queue's clock.
    /// A negative or NaN delay means now; an infinite one means never.
    void asyncAfter(double seconds, Task work);

    /// Runs `work` on the queue, waits for it and returns its result (or rethrows
    /// its exception). Called from this queue's own work it runs `work` inline at
    /// once, because waiting for the queue there could never end. Throws
    /// DispatchError when the queue stops before the work could run.
    template <class F>
    std::invoke_result_t<F&> sync(F&& work);

private:
    void runAndWait(const std::function<void()>& work);

    std::string label_;
    std::shared_ptr<Clock> clock_;
};

template <class F>
std::invoke_result_t<F&> DispatchQueue::sync(F&& work) {
    using Result = std::invoke_result_t<F&>;
    static_assert(!std::is_reference_v<Result>, "sync returns values, not references");
    if constexpr (std::is_void_v<Result>) {
        runAndWait([&work] { work(); });
    } else {
        std::optional<Result> result;
        runAndWait([&work, &result] { result.emplace(work()); });
        return std::move(*result);
    }
}

}  // namespace halvex
