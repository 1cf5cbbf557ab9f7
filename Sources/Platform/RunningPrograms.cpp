#include "Platform/RunningPrograms.h"

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace halvex {
namespace {

struct RunningGroups {
    std::mutex lock;
    std::vector<pid_t> leaders;
};

/// Never destroyed: threads still waiting for a program at exit use it while the
/// statics go.
RunningGroups& runningGroups() {
    static auto* instance = [] {
        auto* made = new RunningGroups;
        std::atexit(&RunningPrograms::killAll);
        return made;
    }();
    return *instance;
}

}  // namespace

void RunningPrograms::add(pid_t leader) {
    RunningGroups& all = runningGroups();
    std::lock_guard hold(all.lock);
    all.leaders.push_back(leader);
}

void RunningPrograms::remove(pid_t leader) {
    RunningGroups& all = runningGroups();
    std::lock_guard hold(all.lock);
    std::erase(all.leaders, leader);
}

void RunningPrograms::killAll() {
    RunningGroups& all = runningGroups();
    std::lock_guard hold(all.lock);
    for (const pid_t leader : all.leaders) ::kill(-leader, SIGKILL);
}

}  // namespace halvex
