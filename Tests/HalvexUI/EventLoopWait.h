#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <functional>

namespace halvex {

/// Runs the event loop until `done` holds; gives up after a generous bound so a
/// broken test fails instead of hanging. Returns whether `done` held.
inline bool processEventsUntil(const std::function<bool()>& done, int boundMilliseconds = 20000) {
    QDeadlineTimer deadline(boundMilliseconds);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

/// Delivers everything already posted to the event loop, without waiting.
inline void processPostedEvents() {
    for (int round = 0; round < 3; ++round) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace halvex
