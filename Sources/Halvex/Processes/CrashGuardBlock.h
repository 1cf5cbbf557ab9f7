#pragma once

#include <cstdint>

#include "Halvex/Processes/CrashGuardSlots.h"

namespace halvex {

/// The crash guard's slots as they lie in memory shared with the guardian.
/// Plain arrays of naturally aligned values, each written in one store, so
/// that a signal handler may read a pid while the engine rewrites it.
struct CrashGuardBlock {
    static constexpr std::size_t capacity = CrashGuardSlots::capacity;

    Pid stopped[capacity];  ///< read by the in-process handler: raw pids only
    std::uint64_t stoppedStarted[capacity];
    Pid banded[capacity];
    std::uint64_t bandedStarted[capacity];
    std::int32_t bandedNice[capacity];
    std::int32_t bandedIo[capacity];
};

}  // namespace halvex
