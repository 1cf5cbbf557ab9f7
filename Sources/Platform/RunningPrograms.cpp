#include "Platform/RunningPrograms.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace halvex {
namespace {

struct RunningGroups {
    std::mutex lock;
    std::vector<pid_t> leaders;
    /// The exit has killed the list: no program starts after.
    bool ended = false;
};

RunningGroups& runningGroups();

void endAtExit() {
    RunningGroups& all = runningGroups();
    {
        std::lock_guard hold(all.lock);
        all.ended = true;
    }
    RunningPrograms::killAll();
}

/// Never destroyed: threads still waiting for a program at exit use it while the
/// statics go.
RunningGroups& runningGroups() {
    static auto* instance = [] {
        auto* made = new RunningGroups;
        std::atexit(&endAtExit);
        return made;
    }();
    return *instance;
}

}  // namespace

pid_t RunningPrograms::forkLeader(const std::function<void()>& child) {
    RunningGroups& all = runningGroups();
    // Held across the fork: a kill of the list comes either before it, and then nothing is
    // started, or once the child is listed with its group made.
    std::lock_guard hold(all.lock);
    if (all.ended) {
        errno = ECANCELED;
        return -1;
    }
    // Room is made first, so that nothing can fail between the fork and the listing.
    all.leaders.reserve(all.leaders.size() + 1);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child's copy of the lock is never touched again: it never returns here.
        child();
        ::_exit(127);
    }
    if (pid < 0) return -1;
    // As the child does itself, for whichever comes first; a kill of the group can follow
    // at once.
    ::setpgid(pid, pid);
    all.leaders.push_back(pid);
    return pid;
}

void RunningPrograms::remove(pid_t leader) {
    RunningGroups& all = runningGroups();
    std::lock_guard hold(all.lock);
    std::erase(all.leaders, leader);
}

void RunningPrograms::killAll() {
    RunningGroups& all = runningGroups();
    std::lock_guard hold(all.lock);
    for (const pid_t leader : all.leaders) {
        ::kill(-leader, SIGKILL);
        // The leader too, should its group not have been made: an unreaped child keeps its
        // number, so this reaches nobody else.
        ::kill(leader, SIGKILL);
    }
}

bool RunningPrograms::isListed(pid_t leader) {
    RunningGroups& all = runningGroups();
    std::lock_guard hold(all.lock);
    return std::find(all.leaders.begin(), all.leaders.end(), leader) != all.leaders.end();
}

}  // namespace halvex
