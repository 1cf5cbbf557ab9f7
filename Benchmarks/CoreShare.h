#pragma once

// The share of one core a benchmark's process uses while Qt's event loop runs.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace halvex::bench {

/// The process's own CPU time, in seconds.
inline double processSeconds() {
    timespec time{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

/// Runs Qt's event loop for `seconds`.
inline void runFor(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

/// Runs the event loop for `seconds` and returns the share of one core used, in percent.
inline double coreShare(double seconds) {
    const double cpuBefore = processSeconds();
    QElapsedTimer wall;
    wall.start();
    runFor(seconds);
    return (processSeconds() - cpuBefore) / (static_cast<double>(wall.elapsed()) / 1000.0) * 100;
}

/// The seconds per phase from the command line (`fallback` without one); none, after
/// printing the usage, for anything that is not a positive number.
inline std::optional<double> secondsPerPhase(int argc, char** argv, double fallback) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : fallback;
    if (seconds > 0) return seconds;
    std::fprintf(stderr, "usage: %s [seconds per phase]\n", argv[0]);
    return std::nullopt;
}

}  // namespace halvex::bench
