#pragma once

#include <sys/types.h>

namespace halvex {

/// The process groups of the programs this process is waiting for, each led by an unreaped
/// child. Every group still listed is killed when this process exits, so that no program
/// it waited for outlives it.
class RunningPrograms {
public:
    RunningPrograms() = delete;

    /// Lists the group led by `leader`.
    static void add(pid_t leader);
    /// Takes the group led by `leader` off the list; called before the leader is reaped,
    /// so that no kill reaches a later group that took its number.
    static void remove(pid_t leader);
    /// Kills every group on the list (at exit).
    static void killAll();
};

}  // namespace halvex
