#include "Platform/Qt/QtMainQueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "Platform/Dispatch/DispatchError.h"

namespace halvex {
namespace {

QObject* makeContext() {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) throw DispatchError("The main queue needs the application's event loop");
    auto* context = new QObject;
    context->moveToThread(application->thread());
    return context;
}

// Qt's timers take whole milliseconds in an int; longer waits are re-armed.
constexpr double longestTimerSeconds = 86400.0;

/// On the event loop's thread: runs `work` once the clock reaches `deadline`.
void armAt(QObject* context, std::shared_ptr<Clock> clock, double deadline, DispatchQueue::Task work) {
    const double remaining = deadline - clock->uptime();
    if (!(remaining > 0)) {
        work();
        return;
    }
    const auto milliseconds = static_cast<int>(std::ceil(std::min(remaining, longestTimerSeconds) * 1000.0));
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, context,
                       [context, clock = std::move(clock), deadline, work = std::move(work)]() mutable {
                           armAt(context, std::move(clock), deadline, std::move(work));
                       });
}

}  // namespace

QtMainQueue::QtMainQueue(std::shared_ptr<Clock> clock, std::string label)
    : MainQueue(std::move(label), std::move(clock)), context_(makeContext()) {}

QtMainQueue::~QtMainQueue() {
    if (isCurrent()) {
        delete context_;
    } else {
        // Deleting it here would race with the loop delivering to it.
        context_->deleteLater();
    }
}

void QtMainQueue::async(Task work) {
    QMetaObject::invokeMethod(context_, std::move(work), Qt::QueuedConnection);
}

void QtMainQueue::asyncAt(double deadline, Task work) {
    if (std::isinf(deadline) && deadline > 0) return;
    QObject* context = context_;
    // Timers belong to a thread, so the timer is armed from the loop's own thread.
    QMetaObject::invokeMethod(
        context,
        [context, clock = clock(), deadline, work = std::move(work)]() mutable {
            armAt(context, std::move(clock), deadline, std::move(work));
        },
        Qt::QueuedConnection);
}

bool QtMainQueue::isCurrent() const {
    return QThread::currentThread() == context_->thread();
}

}  // namespace halvex
