#pragma once

#include <sys/types.h>

#include <functional>

namespace halvex {

/// The process groups of the programs this process is waiting for, each led by an unreaped
/// child. Every group still listed is killed when this process exits, so that no program
/// it waited for outlives it.
class RunningPrograms {
public:
    RunningPrograms() = delete;

    /// Forks a child that leads a process group of its own and runs `child` (which must not
    /// return, and may use only calls that are safe after a fork). In this process the child
    /// is listed, its group made, before any kill of the list can run, so that none misses
    /// it however early it comes. Returns the child's pid; -1 with errno set when the fork
    /// failed, or ECANCELED once this process has begun to exit, when nothing is started.
    static pid_t forkLeader(const std::function<void()>& child);
    /// Takes the group led by `leader` off the list; called before the leader is reaped,
    /// so that no kill reaches a later group that took its number.
    static void remove(pid_t leader);
    /// Kills every group on the list, and each leader itself (what the exit does).
    static void killAll();
    /// Whether the group led by `leader` is on the list.
    static bool isListed(pid_t leader);
};

}  // namespace halvex
