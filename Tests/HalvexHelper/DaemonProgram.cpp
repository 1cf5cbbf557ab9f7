/*
 * Runs the real daemon program for tests and observes it from outside, through its socket and its
 * log file. A start either leaves the daemon running as a spawned process or forks a child that
 * the kernel kills at a chosen system call. Both starts exist only when the build defines the
 * program's path. After an ordinary start a test waits until the daemon answers before it sends
 * commands.
 */
#include "DaemonProgram.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>
#include <vector>

#include "HalvexCore/HelperProtocol/HelperClient.h"
#include "HalvexCore/HelperProtocol/HelperCommand.h"
#include "HalvexCore/Logger/HXLog.h"
#include "Support/PollUntil.h"

extern char** environ;

namespace halvex::test {

#ifdef HALVEX_HELPER_PROGRAM
SpawnedProcess startDaemon(const std::string& root, bool asNobody) {
    SpawnedProcess::Options options;
    options.environment = {"HALVEX_ROOT=" + root};
    if (asNobody) {
        // setpriv changes the user and groups and then replaces itself with the daemon, so the
        // spawned process becomes the daemon itself.
        return SpawnedProcess(
            "/usr/bin/setpriv",
            {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", HALVEX_HELPER_PROGRAM}, options);
    }
    return SpawnedProcess(HALVEX_HELPER_PROGRAM, {"com.halvex.helper"}, options);
}

int startKilledAtFirst(const std::string& root, long systemCall) {
    // Everything the child needs is made before the fork: a child of a process with
    // threads may only make system calls.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
    environment.push_back("HALVEX_ROOT=" + root);
    std::vector<char*> envp;
    // These pointers lead into the strings of `environment`, which must not grow or change from
    // here on.
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = HALVEX_HELPER_PROGRAM;
    char* argv[] = {program.data(), nullptr};
    // Calls made under another architecture are let through, since their numbers mean other calls.
    // For x86-64 the call number is loaded: a match falls through to the kill, and a mismatch
    // jumps over it to the allow.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(systemCall), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program_filter = {static_cast<unsigned short>(std::size(filter)), filter};
    const rlimit noCore = {0, 0};
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        ::setrlimit(RLIMIT_CORE, &noCore);
        // Without no_new_privs the kernel takes a filter only from a process with CAP_SYS_ADMIN,
        // hence the start as root. The filter outlives execve and already applies to it, so the
        // program's loading is covered too. Exit code 126 means no filter was set, 127 that the
        // program did not start.
        if (::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program_filter) != 0) ::_exit(126);
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    int status = 0;
    // A signal can interrupt the wait; giving up then would return 0, which reads as a normal exit
    // with code 0.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Left undecoded: a kill by the filter shows as a death by SIGSYS.
    return status;
}
#endif

bool waitUntilServing() {
    return pollUntil(faultSeconds, [] { return HelperClient().ping(); });
}

void disableSleep() {
    HelperClient().call(HelperCommand::sleepDisabled, std::nullopt, std::nullopt, std::nullopt, true,
                        faultSeconds);
}

std::string logText() {
    // Opened anew for each call, so lines written since the last one are seen; a file that cannot
    // be opened gives an empty text.
    std::ifstream file(HXLog::filePath());
    return std::string(std::istreambuf_iterator<char>(file), {});
}

bool logHolds(const std::string& message) {
    // The bracket ends the prefix and the newline ends the line, so a message cut short at either
    // end is not found: "sleep" does not match "] sleep disabled: true".
    return logText().find("] " + message + "\n") != std::string::npos;
}

}  // namespace halvex::test
