#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "Platform/Dispatch/PooledQueue.h"

namespace halvex {

/// A named queue that runs its work side by side: each item starts in
/// submission order on the first free thread; threads are added while work
/// waits, up to `maxThreads`, so that work which blocks for a while (a slow
/// client) does not hold up the rest.
class ConcurrentQueue final : public PooledQueue {
public:
    static constexpr std::size_t defaultMaxThreads = 64;

    explicit ConcurrentQueue(std::string label, std::shared_ptr<Clock> clock = SystemClock::shared(),
                             std::size_t maxThreads = defaultMaxThreads)
        : PooledQueue(std::move(label), std::move(clock), maxThreads) {}

    /// The process-wide queue for work that belongs to no queue of its own. It
    /// lives until the process exits (work still waiting then is dropped).
    static std::shared_ptr<ConcurrentQueue> global();
};

}  // namespace halvex
