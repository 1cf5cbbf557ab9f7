#pragma once

#include <memory>
#include <string>

#include "Platform/Dispatch/DispatchQueue.h"

namespace halvex {

class WorkerPool;

/// A named queue that runs its work one item at a time, in submission order, on
/// one thread of its own (named after the label, shortened to what Linux keeps).
///
/// Delayed work joins the line when its deadline by the injected clock has
/// passed and the queue next looks: at once under the system clock; under a
/// manual clock when work is next submitted or `flush()` is called.
///
/// Destroying the queue runs the work already submitted, drops delayed work
/// that is not yet due and joins the thread.
class SerialQueue final : public DispatchQueue {
public:
    explicit SerialQueue(std::string label, std::shared_ptr<Clock> clock = SystemClock::shared());
    ~SerialQueue() override;

    void async(Task work) override;
    void asyncAt(double deadline, Task work) override;
    bool isCurrent() const override;

    /// Waits until every ready or due item, and whatever they submit that is
    /// ready or due, has run. For tests; throws DispatchError on the queue itself.
    void flush();

private:
    std::shared_ptr<WorkerPool> pool_;
};

}  // namespace halvex
