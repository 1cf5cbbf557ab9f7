#include "Support/StoppedProcess.h"

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "Support/PollUntil.h"

namespace halvex::test {
namespace {

/// Whether every thread of `pid` has stopped; false once the process is gone.
bool allThreadsStopped(pid_t pid) {
    std::error_code error;
    bool any = false;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream file(task.path() / "stat");
        const std::string stat{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        // "tid (name) S ...": the name may hold spaces and parentheses of its own.
        const auto nameEnd = stat.rfind(')');
        if (nameEnd == std::string::npos || nameEnd + 2 >= stat.size()) continue;
        if (stat[nameEnd + 2] != 'T') return false;
        any = true;
    }
    return any;
}

}  // namespace

StoppedProcess::StoppedProcess(pid_t pid) : pid_(pid) {
    if (::kill(pid_, SIGSTOP) == 0) pollUntil(10, [&] { return allThreadsStopped(pid_); });
}

StoppedProcess::~StoppedProcess() {
    ::kill(pid_, SIGCONT);
}

}  // namespace halvex::test
