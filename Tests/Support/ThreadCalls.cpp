#include "Support/ThreadCalls.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace halvex::test {

int threadsIn(long call, pid_t pid, std::string_view threadName) {
    const std::string tasks = "/proc/" + std::to_string(pid == 0 ? ::getpid() : pid) + "/task";
    int count = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        if (!threadName.empty()) {
            std::string name;
            std::getline(std::ifstream(task.path() / "comm"), name);
            if (name != threadName) continue;
        }
        // The first field is the number of the call the thread waits in, or -1 when it runs.
        long current = -1;
        std::ifstream(task.path() / "syscall") >> current;
        if (current == call) ++count;
    }
    return count;
}

long callOfThread(pid_t tid) {
    long call = -1;
    std::ifstream("/proc/self/task/" + std::to_string(tid) + "/syscall") >> call;
    return call;
}

}  // namespace halvex::test
