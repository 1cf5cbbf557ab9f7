/*
 * Supplies real time and real sleep from the C++ clocks, and a manual pair for which time passes
 * only on request. ManualSleeper::sleep adds to its own total and then advances the ManualClock it
 * was given, so code that waits sees wall time and uptime move by the requested seconds without a
 * real wait.
 */
#include "Platform/Clock.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace halvex {

Date SystemClock::now() const {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return Date::fromUnix(std::chrono::duration<double>(since).count());
}

double SystemClock::uptime() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::shared_ptr<SystemClock> SystemClock::shared() {
    static auto instance = std::make_shared<SystemClock>();
    return instance;
}

void SystemSleeper::sleep(double seconds) {
    // The negated test also drops NaN, which fails every ordered comparison; infinity has no
    // usable sleep duration.
    if (!(seconds > 0) || !std::isfinite(seconds)) return;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

std::shared_ptr<SystemSleeper> SystemSleeper::shared() {
    static auto instance = std::make_shared<SystemSleeper>();
    return instance;
}

ManualClock::ManualClock(Date start) : now_(start) {}

Date ManualClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

double ManualClock::uptime() const {
    std::lock_guard lock(mutex_);
    return uptime_;
}

void ManualClock::advance(double seconds) {
    if (!(seconds > 0) || !std::isfinite(seconds)) return;
    std::lock_guard lock(mutex_);
    now_ = now_ + seconds;
    uptime_ += seconds;
}

void ManualClock::set(Date date) {
    std::lock_guard lock(mutex_);
    const double delta = date - now_;
    now_ = date;
    // Uptime follows forward jumps only, to stay monotonic: setting the date 60 seconds back
    // leaves it alone, 60 ahead adds 60.
    if (delta > 0) uptime_ += delta;
}

ManualSleeper::ManualSleeper(std::shared_ptr<ManualClock> clock) : clock_(std::move(clock)) {}

void ManualSleeper::sleep(double seconds) {
    if (!(seconds > 0) || !std::isfinite(seconds)) return;
    {
        // This lock ends before the clock takes its own, so the two are not held together here.
        std::lock_guard lock(mutex_);
        slept_ += seconds;
    }
    clock_->advance(seconds);
}

double ManualSleeper::slept() const {
    std::lock_guard lock(mutex_);
    return slept_;
}

}  // namespace halvex
