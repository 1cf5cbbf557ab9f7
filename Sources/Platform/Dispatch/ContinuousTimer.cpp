/*
 * Plans work on a queue's clock or on the kernel's boot-time clock, wrapped so that it starts only
 * while its token is held. BootTimeTimer keeps its plans ordered by due time and sets a single
 * timer descriptor to the earliest. The watch's thread wakes on that descriptor, hands what is due
 * to the queue and sets the timer again. Callers and that thread both change the plans, so the
 * mutex guards them.
 */
#include "Platform/Dispatch/ContinuousTimer.h"

#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace halvex {

namespace {

ContinuousTimer::Token makeToken() {
    return std::make_shared<int>(0);
}

std::function<void()> unlessReleased(const ContinuousTimer::Token& token, std::function<void()> work) {
    return [weak = std::weak_ptr<void>(token), work = std::move(work)] {
        // The token is looked at once, as the work starts: releasing it during the run does not
        // stop the work.
        if (weak.lock()) work();
    };
}

}  // namespace

ContinuousTimer::Token QueueContinuousTimer::after(double seconds, std::function<void()> work) {
    auto token = makeToken();
    queue_->asyncAfter(seconds, unlessReleased(token, std::move(work)));
    return token;
}

BootTimeTimer::BootTimeTimer(std::shared_ptr<DispatchQueue> queue) : queue_(std::move(queue)) {
    UniqueFd fd(::timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC | TFD_NONBLOCK));
    if (fd) {
        watch_ = std::make_unique<FdWatch>(std::move(fd), [this](int timer) {
            std::uint64_t expirations = 0;
            // The read clears the descriptor's readiness; without it poll would return again at
            // once, over and over.
            [[maybe_unused]] const auto got = ::read(timer, &expirations, sizeof expirations);
            fireDue();
        });
    }
}

BootTimeTimer::~BootTimeTimer() {
    // Joins the watch's thread while the mutex and the plans it uses still exist.
    watch_.reset();
}

double BootTimeTimer::now() {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

ContinuousTimer::Token BootTimeTimer::after(double seconds, std::function<void()> work) {
    auto token = makeToken();
    if (!watch_) {
        // Without a timer descriptor the queue's own clock is the best there is.
        queue_->asyncAfter(seconds, unlessReleased(token, std::move(work)));
        return token;
    }
    std::lock_guard lock(mutex_);
    const double delay = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    planned_.emplace(now() + delay, Planned{token, std::move(work)});
    arm();
    return token;
}

void BootTimeTimer::fireDue() {
    std::vector<Planned> due;
    {
        std::lock_guard lock(mutex_);
        const double current = now();
        while (!planned_.empty() && planned_.begin()->first <= current) {
            due.push_back(std::move(planned_.begin()->second));
            planned_.erase(planned_.begin());
        }
        // Plans whose token is gone are dropped here, so that the timer is not set for them.
        std::erase_if(planned_, [](const auto& entry) { return entry.second.token.expired(); });
        arm();
    }
    for (auto& planned : due) {
        if (const auto token = planned.token.lock())
            queue_->async(unlessReleased(token, std::move(planned.work)));
    }
}

void BootTimeTimer::arm() {
    // A spec left at zero disarms the timer, which is what an empty plan needs.
    itimerspec spec{};
    if (!planned_.empty()) {
        const double at = std::max(planned_.begin()->first, 1e-9);
        spec.it_value.tv_sec = static_cast<time_t>(at);
        // A due time of 12.25 becomes 12 seconds and 250000000 nanoseconds.
        spec.it_value.tv_nsec = static_cast<long>((at - std::floor(at)) * 1e9);
        // A due time that rounds to zero would disarm the timer instead of firing it.
        if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0) spec.it_value.tv_nsec = 1;
    }
    ::timerfd_settime(watch_->fd(), TFD_TIMER_ABSTIME, &spec, nullptr);
}

}  // namespace halvex
