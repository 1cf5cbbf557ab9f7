#pragma once

// The share of one core that a stretch of the Qt event loop takes: the measure of
// the screens' CPU benchmarks.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <ctime>

namespace halvex::bench {

/// The CPU time of this process so far, in seconds.
inline double processSeconds() {
    timespec time{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

/// Runs the event loop for `seconds` and returns the share of one core used, in percent.
inline double coreShare(double seconds) {
    const double cpuBefore = processSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    return (processSeconds() - cpuBefore) / (static_cast<double>(wall.elapsed()) / 1000.0) * 100;
}

}  // namespace halvex::bench
