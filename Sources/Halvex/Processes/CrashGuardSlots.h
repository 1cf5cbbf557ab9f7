#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "Platform/Process/ProcessTable.h"

namespace halvex {

/// The fixed blocks of processes to put right if the application dies: the
/// ones the engine may stop, which are continued, and the ones it put into the
/// background band, which are taken out of it where the system allows. A crash
/// handler reads the first block's pids without any lock.
class CrashGuardSlots {
public:
    static constexpr std::size_t capacity = 2048;

    /// A process the engine may have stopped, with its start time (µs since 1970, 0: unknown)
    /// so that a later process with the same pid is never continued in its place.
    struct Stopped {
        Pid pid = 0;
        std::uint64_t started = 0;
        bool operator==(const Stopped&) const = default;
    };
    /// A process in the background band, with what its main thread had before it.
    struct Banded {
        Pid pid = 0;
        std::uint64_t started = 0;
        int nice = 0;
        int ioPriority = 0;
        bool operator==(const Banded&) const = default;
    };

    virtual ~CrashGuardSlots() = default;
    /// Slot k of each block gets entry k for every k below the capacity, empty past the end.
    virtual void fill(std::span<const Stopped> stopped, std::span<const Banded> banded) = 0;
    /// Empties every slot.
    void clear() { fill({}, {}); }
    /// The guard's own process, which no group may take in; 0 when there is none.
    virtual Pid guardian() const = 0;
};

}  // namespace halvex
