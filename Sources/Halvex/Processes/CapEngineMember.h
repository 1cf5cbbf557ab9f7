#pragma once

#include <cstdint>
#include <memory>

#include "Platform/Process/ProcessControl.h"

namespace halvex {

/// One process a group covers now.
struct CapEngineMember {
    std::uint64_t lastCPU = 0;     ///< CPU time at the last sample, nanoseconds
    std::uint64_t lastEnergy = 0;  ///< CPU energy at the last sample, nanojoules
    bool denied = false;           ///< may not be signalled or re-prioritised: never stopped or banded
    int depth = 0;                 ///< how many of its nearest ancestors in a row are members
    bool soft = false;             ///< banded but never stopped (it runs in a terminal)
    bool stopped = false;          ///< sent SIGSTOP and not yet SIGCONT
    bool background = false;       ///< put into the background band
    std::uint64_t started = 0;     ///< its start time: a later process with its pid is another member
    std::unique_ptr<ProcessHandle> handle;  ///< every signal and band change goes through it
};

}  // namespace halvex
