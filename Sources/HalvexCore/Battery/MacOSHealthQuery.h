#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "HalvexCore/Battery/MacOSHealthInfo.h"
#include "Platform/Clock.h"

namespace halvex {

/// Asks the system profiler for the battery health figures and keeps the answer for
/// later callers. Thread-safe; the lock is not held while the profiler runs.
class MacOSHealthQuery {
public:
    /// Runs the profiler: its output, or absent when it could not be started.
    using Runner = std::function<std::optional<std::string>()>;

    MacOSHealthQuery(std::shared_ptr<const Clock> clock, Runner runner);

    /// The cached figures when they are younger than `maxAge` seconds, else a new run's;
    /// when the profiler cannot start or prints other than UTF-8, the cached figures
    /// (possibly stale, possibly none) without touching the cache.
    std::optional<MacOSHealthInfo> get(double maxAge);

    /// The figures in the profiler's output; absent when it is not UTF-8.
    static std::optional<MacOSHealthInfo> parse(std::string_view output);

    /// Runs "/usr/sbin/system_profiler SPPowerDataType"; absent also when it has not
    /// finished within `profilerTimeLimit` seconds (what it printed by then is partial).
    static std::optional<std::string> runSystemProfiler();

    /// The profiler takes a few seconds; one that takes this long is not waited for.
    static constexpr double profilerTimeLimit = 30;

    /// The process-wide query over the system's clock and profiler.
    static MacOSHealthQuery& shared();

private:
    std::shared_ptr<const Clock> clock_;
    Runner runner_;
    std::mutex mutex_;
    std::optional<MacOSHealthInfo> cached_;
    /// When `cached_` was taken, in seconds of uptime; absent until the first run.
    std::optional<double> takenAt_;
};

}  // namespace halvex
