#pragma once

#include <memory>
#include <string>

#include "Platform/Dispatch/PooledQueue.h"

namespace halvex {

/// A named queue that runs its work one item at a time, in submission order, on
/// one thread of its own (named after the label, shortened to what Linux keeps).
///
/// Delayed work joins the line when its deadline by the injected clock has
/// passed and the queue next looks: at once under the system clock; under a
/// manual clock when work is next submitted or `flush()` is called.
class SerialQueue final : public PooledQueue {
public:
    explicit SerialQueue(std::string label, std::shared_ptr<Clock> clock = SystemClock::shared())
        : PooledQueue(std::move(label), std::move(clock), 1) {}
};

}  // namespace halvex
