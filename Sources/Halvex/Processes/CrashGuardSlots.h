#pragma once

#include <cstddef>
#include <span>

#include "Platform/Process/ProcessTable.h"

namespace halvex {

/// The fixed block of pids that are continued if the application dies: the
/// processes the engine may stop. A crash handler reads it without any lock.
class CrashGuardSlots {
public:
    static constexpr std::size_t capacity = 2048;

    virtual ~CrashGuardSlots() = default;
    /// Slot k gets `pids[k]` for every k below the capacity, 0 past the end of `pids`.
    virtual void fill(std::span<const Pid> pids) = 0;
    /// Empties every slot.
    void clear() { fill({}); }
    /// The guard's own process, which no group may take in; 0 when there is none.
    virtual Pid guardian() const = 0;
};

}  // namespace halvex
