#include "Support/BusyChildren.h"

#include <dirent.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace halvex::test {

BusyChildren::BusyChildren(int count, Parent parent) {
    for (int index = 0; index < count; ++index) {
        const std::string name = "hx-busy-" + std::to_string(index);
        const std::string program = folder_.file(name);
        std::filesystem::copy_file(SpawnedProcess::findProgram("sha256sum"), program);
        SpawnedProcess::Options options;
        options.newSession = true;
        if (parent == Parent::thisProcess) {
            children_.emplace_back("nice", std::vector<std::string>{"nice", "-n", "19", program, "/dev/zero"},
                                   options);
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
        pids.push_back(pid);
        orphans_.push_back(std::move(handle));
    }
}

BusyChildren::~BusyChildren() {
    for (const PidFd& orphan : orphans_) orphan.sendSignal(SIGKILL);
}

Pid BusyChildren::findRunning(const std::string& program) {
    for (int tries = 0; tries < 1000; ++tries) {
        if (DIR* processes = ::opendir("/proc")) {
            Pid found = 0;
            while (const dirent* entry = ::readdir(processes)) {
                const Pid pid = std::atoi(entry->d_name);
                if (pid <= 0) continue;
                std::error_code error;
                const auto executable =
                    std::filesystem::read_symlink("/proc/" + std::string(entry->d_name) + "/exe", error);
                if (!error && executable == program) found = pid;
            }
            ::closedir(processes);
            if (found > 0) return found;
        }
        ::usleep(10000);
    }
    return 0;
}

}  // namespace halvex::test
