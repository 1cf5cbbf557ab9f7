/*
 * Each process runs its own copy of sha256sum, so its executable path alone tells it apart from
 * the rest. Children are started directly and held as SpawnedProcess objects; orphans are started
 * through setsid, looked up in the process table by that path and held by PidFd. Both kinds add
 * their pid to the public list, and the orphans are killed explicitly when the object goes.
 */
#include "Support/BusyChildren.h"

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <stdexcept>

namespace halvex::test {

BusyChildren::BusyChildren(int count, Parent parent) {
    try {
        start(count, parent);
    } catch (...) {
        // The destructor does not run for an object that was never made: the orphans
        // started so far would read /dev/zero for ever.
        stopOrphans();
        throw;
    }
}

BusyChildren::~BusyChildren() {
    stopOrphans();
}

void BusyChildren::start(int count, Parent parent) {
    for (int index = 0; index < count; ++index) {
        const std::string name = "hx-busy-" + std::to_string(index);
        const std::string program = folder_.file(name);
        std::filesystem::copy_file(SpawnedProcess::findProgram("sha256sum"), program);
        SpawnedProcess::Options options;
        options.newSession = true;
        if (parent == Parent::thisProcess) {
            children_.emplace_back("nice", std::vector<std::string>{"nice", "-n", "19", program, "/dev/zero"},
                                   options);
            // nice replaces itself with the program and keeps its pid, so this is the busy
            // process's own pid.
            pids.push_back(children_.back().pid());
            continue;
        }
        // setsid forks the program off and exits, so the program's parent is gone at once.
        SpawnedProcess starter(
            "setsid", std::vector<std::string>{"setsid", "-f", "nice", "-n", "19", program, "/dev/zero"},
            options);
        starter.reap();
        const Pid pid = findRunning(program);
        PidFd handle = PidFd::open(pid);
        if (pid <= 0 || !handle.valid())
            throw std::runtime_error("the busy process " + name + " did not start");
        // Listed only once found and held, so a pid of 0 never gets in.
        pids.push_back(pid);
        orphans_.push_back(std::move(handle));
    }
}

void BusyChildren::stopOrphans() {
    for (const PidFd& orphan : orphans_) orphan.sendSignal(SIGKILL);
}

Pid BusyChildren::findRunning(const std::string& program) {
    const ProcessTable& table = ProcessTable::system();
    for (int tries = 0; tries < 1000; ++tries) {
        for (const Pid pid : table.allPids()) {
            // Until nice has executed the copy, the path is still that of nice, so a match means
            // the busy program itself is running.
            if (table.executablePath(pid) == program) return pid;
        }
        ::usleep(10000);
    }
    return 0;
}

}  // namespace halvex::test
