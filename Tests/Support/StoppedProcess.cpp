/*
 * Stops a process and polls its threads' states in /proc until all have stopped.
 */
#include "Support/StoppedProcess.h"

#include <signal.h>

#include <optional>
#include <string>

#include "Platform/Process/ProcFiles.h"
#include "Support/PollUntil.h"

namespace halvex::test {
namespace {

/// Whether every thread of `pid` has stopped; false once the process is gone.
bool allThreadsStopped(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    bool any = false;
    for (const Pid tid : procfs::numberedEntries(tasks)) {
        std::string text;
        // A thread may end between the listing and this read; it then no longer counts.
        if (!procfs::readFile(tasks + "/" + std::to_string(tid) + "/stat", text)) continue;
        const auto stat = procfs::parseStat(text);
        if (!stat) continue;
        if (stat->state != 'T') return false;
        any = true;
    }
    // Still false when no thread could be read, so a vanished process does not pass as stopped.
    return any;
}

}  // namespace

StoppedProcess::StoppedProcess(pid_t pid) : pid_(pid) {
    if (::kill(pid_, SIGSTOP) == 0) pollUntil(10, [&] { return allThreadsStopped(pid_); });
}

// SIGCONT also discards a stop signal that is still pending.
StoppedProcess::~StoppedProcess() {
    ::kill(pid_, SIGCONT);
}

}  // namespace halvex::test
