#pragma once

#include <stdexcept>

#include "Platform/Clock.h"
#include "Platform/Dispatch/DispatchQueue.h"

namespace halvex::test {

/// A queue that runs work at once on the thread that submits it, for code under test that
/// hands work to a queue of its own, where the test wants it done before the call returns.
class InlineQueue final : public DispatchQueue {
public:
    InlineQueue() : DispatchQueue("com.halvex.test.inline", SystemClock::shared()) {}

    void async(Task work) override { work(); }
    void asyncAt(double, Task) override { throw std::logic_error("an inline queue runs no delayed work"); }
    bool isCurrent() const override { return false; }
};

}  // namespace halvex::test
