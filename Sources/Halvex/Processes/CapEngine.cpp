#include "Halvex/Processes/CapEngine.h"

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
        wakeup_.notify();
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
    wakeup_.notify();
}

void CapEngine::setFrontmost(std::optional<Pid> pid) {
    std::lock_guard lock(mutex_);
    core_.setFrontmost(pid);
    wakeup_.notify();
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
        // This wait runs some sixty times a second while a group is hot: it costs
        // only the sleep itself, no further system call for the lock.
        if (now < pass.wake) {
            const std::uint32_t seen = wakeup_.generation();
            lock.unlock();
            wakeup_.waitFor(seen, pass.wake - now);
            lock.lock();
        }
    }
    running_ = false;
    if (onStats) onStats({});
}

}  // namespace halvex
