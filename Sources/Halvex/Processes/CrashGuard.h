#pragma once

#include <array>

#include "Halvex/Processes/CrashGuardSlots.h"

namespace halvex {

/// Continues every process the engine may have stopped when the application
/// dies. A handler on the fatal signals does it in the dying process; a small
/// guardian process does it for every other death, SIGKILL of the whole
/// process group included, from the same slots, which live in memory shared
/// with it. The guardian also checks each process's start time first, and
/// takes the processes the engine banded out of the background band.
///
/// A process-wide holder: installed once per run, never taken down.
class CrashGuard {
public:
    /// The fatal signals the handler takes, in the order it is installed on them.
    /// SIGTERM is not among them: the application ends on it in order, lifting every limit.
    static const std::array<int, 9>& signals();

    /// Installs the guard when it is not yet installed: the slots (all 0), the
    /// handler, and the guardian. Returns the slots. Thread-safe.
    static CrashGuardSlots& install();
    /// Whether `install` has run in this process.
    static bool installed();
    /// The guardian's pid; 0 when none runs.
    static Pid guardianPid();
    /// Continues every slotted pid above 1 that still has its slotted start time.
    /// Async-signal-safe.
    static void continueSlotted() noexcept;
};

}  // namespace halvex

/// The handler on the fatal signals: continues every slotted process, then
/// lets the signal take its earlier course, so the application ends as it
/// would have without the guard.
extern "C" void crashGuardHandler(int signal);
