#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>

namespace halvex {

/// Runs the event loop until `done` holds; gives up after a generous bound so a
/// broken test fails instead of hanging. Returns whether `done` held.
inline bool processEventsUntil(const std::function<bool()>& done, int boundMilliseconds = 20000) {
    QDeadlineTimer deadline(boundMilliseconds);
    // The loop sleeps until an event comes; this one comes every 10 ms, for what changes
    // without an event (another thread's work) and for the bound. A time limit passed to
    // processEvents would not help: it never waits, it only stops a stream of events.
    QTimer wake;
    wake.start(10);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

/// Delivers everything already posted to the event loop, without waiting.
inline void processPostedEvents() {
    for (int round = 0; round < 3; ++round) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace halvex
