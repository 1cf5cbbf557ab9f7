#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/FdWatch.h"

namespace halvex {

/// Runs work on a queue once a span of time has passed on a continuous clock, one
/// that keeps counting while the machine is suspended. The returned token keeps the
/// work planned: once it is released the work never runs.
class ContinuousTimer {
public:
    using Token = std::shared_ptr<void>;

    virtual ~ContinuousTimer() = default;
    virtual Token after(double seconds, std::function<void()> work) = 0;
};

/// Plans on the queue's own clock (tests: a manual clock that moves as one).
class QueueContinuousTimer final : public ContinuousTimer {
public:
    explicit QueueContinuousTimer(std::shared_ptr<DispatchQueue> queue) : queue_(std::move(queue)) {}
    Token after(double seconds, std::function<void()> work) override;

private:
    std::shared_ptr<DispatchQueue> queue_;
};

/// Plans on the kernel's boot-time clock, which counts suspended time, and hands
/// due work to the queue.
class BootTimeTimer final : public ContinuousTimer {
public:
    explicit BootTimeTimer(std::shared_ptr<DispatchQueue> queue);
    ~BootTimeTimer() override;
    Token after(double seconds, std::function<void()> work) override;

    /// Seconds on the boot-time clock.
    static double now();

private:
    struct Planned {
        std::weak_ptr<void> token;
        std::function<void()> work;
    };
    void fireDue();
    void arm();

    std::shared_ptr<DispatchQueue> queue_;
    std::mutex mutex_;
    std::multimap<double, Planned> planned_;
    std::unique_ptr<FdWatch> watch_;
};

}  // namespace halvex
