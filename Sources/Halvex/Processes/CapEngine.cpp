#include "Halvex/Processes/CapEngine.h"

#include <chrono>

#include "Halvex/Processes/CrashGuard.h"
#include "Platform/Dispatch/QueueLabels.h"
#include "Platform/Dispatch/ThreadName.h"
#include "Platform/Dispatch/ThreadQuality.h"

namespace halvex {

CapEngine::CapEngine()
    : CapEngine(Environment{ProcessTable::system(), ProcessSignals::system(), ProcessControl::system(),
                            CrashGuard::install(), SystemClock::shared()}) {}

CapEngine::CapEngine(Environment environment)
    : control_(environment.control), core_(std::move(environment)) {}

CapEngine::~CapEngine() {
    {
        std::lock_guard lock(mutex_);
        core_.set({});
        condition_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
}

void CapEngine::set(const std::vector<Group>& groups) {
    std::lock_guard lock(mutex_);
    core_.set(groups);
    if (!running_ && !core_.idle()) {
        // A thread that ended by itself has already let go of the lock for good.
        if (thread_.joinable()) thread_.join();
        running_ = true;
        thread_ = std::thread([this] { run(); });
    }
    condition_.notify_all();
}

void CapEngine::setFrontmost(std::optional<Pid> pid) {
    std::lock_guard lock(mutex_);
    core_.setFrontmost(pid);
    condition_.notify_all();
}

bool CapEngine::threadRunning() const {
    std::lock_guard lock(mutex_);
    return running_;
}

bool CapEngine::backgroundAvailable() const {
    return control_.backgroundAvailable();
}

void CapEngine::run() {
    ThreadName::setCurrent(QueueLabels::capEngine);
    ThreadQuality::setUserInteractive();
    std::unique_lock lock(mutex_);
    core_.begin();
    while (!core_.idle()) {
        const CapEngineCore::Pass pass = core_.pass();
        if (pass.report && onStats) onStats(*pass.report);
        const std::uint64_t now = core_.now();
        // The wait runs on the monotonic clock; `set` and `setFrontmost` end it early.
        if (now < pass.wake) condition_.wait_for(lock, std::chrono::nanoseconds(pass.wake - now));
    }
    running_ = false;
    if (onStats) onStats({});
}

}  // namespace halvex
