#pragma once

#include <memory>
#include <string>

#include "Platform/Dispatch/MainQueue.h"

class QObject;

namespace halvex {

/// The application's main queue: work is posted into Qt's event loop and runs
/// on the thread of the application object, in submission order. Any thread
/// may submit. Needs the application object to exist; throws DispatchError
/// otherwise. Work still pending when the queue is destroyed is dropped.
class QtMainQueue final : public MainQueue {
public:
    explicit QtMainQueue(std::shared_ptr<Clock> clock = SystemClock::shared(), std::string label = "main");
    ~QtMainQueue() override;

    void async(Task work) override;
    /// Arms a timer of the event loop; when it fires early by the queue's clock
    /// (the clock and the loop's timers need not agree), it is armed again.
    void asyncAt(double deadline, Task work) override;
    /// True on the thread of the application object.
    bool isCurrent() const override;

private:
    /// Lives on the event loop's thread; queued work and timers hang off it, so
    /// destroying it drops them.
    QObject* context_;
};

}  // namespace halvex
