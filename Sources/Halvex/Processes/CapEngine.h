#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "Halvex/Processes/CapEngineCore.h"
#include "Platform/Dispatch/WakeupSignal.h"

namespace halvex {

/// Holds groups of processes to their limits on a thread of its own: in the
/// background band, to a CPU-time or CPU-energy budget by stopping and
/// continuing them in slices of a few milliseconds, or stopped while their app
/// is not in front. Reports each group's figures once a second.
///
/// The thread ("com.halvex.cap-engine") exists only while groups exist. Its
/// only lock is held while it works and released while it waits for the next
/// due step on the monotonic clock; `set` and `setFrontmost` take it briefly
/// and wake the thread.
class CapEngine {
public:
    using Group = CapEngineGroup;
    using Stats = CapEngineStats;
    using Report = CapEngineReport;
    using Environment = CapEngineCore::Environment;

    /// The engine of the real system; installs the crash guard once per run.
    CapEngine();
    /// An engine over the given process layer, crash-guard slots and clock.
    explicit CapEngine(Environment environment);
    /// Continues and unbands every process, and ends the thread.
    ~CapEngine();
    CapEngine(const CapEngine&) = delete;
    CapEngine& operator=(const CapEngine&) = delete;

    /// Receives each report on the engine thread, with the engine's lock held:
    /// it must return at once and must not call into the engine. Called once a
    /// second while groups exist, and once with an empty report when the thread
    /// ends. Assign it before the first `set`.
    std::function<void(const Report&)> onStats;

    /// Replaces the enforced groups; callable from any thread.
    void set(const std::vector<Group>& groups);
    /// Records the app in front and makes every group re-evaluate at once.
    void setFrontmost(std::optional<Pid> pid);

    /// Whether the engine thread runs.
    bool threadRunning() const;
    /// Whether processes can be put into the background band (and out of it again).
    bool backgroundAvailable() const;

private:
    void run();

    ProcessControl& control_;
    mutable std::mutex mutex_;
    WakeupSignal wakeup_;  ///< notified under `mutex_`
    CapEngineCore core_;
    bool running_ = false;
    std::thread thread_;
};

}  // namespace halvex
