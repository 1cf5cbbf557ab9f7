#include "Platform/Subprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "Platform/RootPrefix.h"
#include "Platform/UniqueFd.h"

extern char** environ;

namespace halvex {
namespace {

constexpr const char* nullDevice = "/dev/null";

SubprocessResult notLaunched(const std::string& path, int error) {
    SubprocessResult result;
    result.launchError = error;
    result.launchErrorText = "could not launch " + path + ": " + std::generic_category().message(error);
    return result;
}

/// The spawn attributes and file actions of one launch, released when it is done.
class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
};

/// This process's environment, with the root prefix in force (which a test may have set
/// for this process alone), so that the program sees the same system.
std::vector<std::string> childEnvironment() {
    constexpr std::string_view variable = "HALVEX_ROOT=";
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!std::string_view(*entry).starts_with(variable)) entries.emplace_back(*entry);
    }
    if (const std::string prefix = RootPrefix::prefix(); !prefix.empty()) {
        entries.push_back(std::string(variable) + prefix);
    }
    return entries;
}

/// Reads `fd` to its end, keeping at most `limit` bytes.
void drain(int fd, std::size_t limit, SubprocessResult& result) {
    char chunk[4096];
    for (;;) {
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return;
        const std::size_t room = limit - std::min(limit, result.output.size());
        const std::size_t kept = std::min(room, static_cast<std::size_t>(count));
        result.output.append(chunk, kept);
        if (kept < static_cast<std::size_t>(count)) result.outputTruncated = true;
    }
}

/// Spawns `path` with standard input on the null device and standard output and error
/// on `outFd` and `errFd` (the null device when negative). Returns the errno of a failed
/// spawn, else 0 with `pid` set.
int spawnProgram(const std::string& path, const std::vector<std::string>& arguments, int outFd, int errFd,
                 pid_t& pid, bool newSession = false) {
    if (path.empty() || path.front() != '/') return EINVAL;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    SpawnSetup setup;
    // Callers block signals to read them through descriptors; the program must not
    // inherit that mask, nor ignored signals.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &all);
    posix_spawnattr_setflags(&setup.attributes,
                             static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                                (newSession ? POSIX_SPAWN_SETSID : 0)));
    posix_spawn_file_actions_addopen(&setup.actions, 0, nullDevice, O_RDONLY, 0);
    if (outFd >= 0) {
        posix_spawn_file_actions_adddup2(&setup.actions, outFd, 1);
    } else {
        posix_spawn_file_actions_addopen(&setup.actions, 1, nullDevice, O_WRONLY, 0);
    }
    if (errFd >= 0) {
        posix_spawn_file_actions_adddup2(&setup.actions, errFd, 2);
    } else {
        posix_spawn_file_actions_addopen(&setup.actions, 2, nullDevice, O_WRONLY, 0);
    }
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);

    std::vector<std::string> environment = childEnvironment();
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    return posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attributes, argv.data(), envp.data());
}

}  // namespace

int Subprocess::start(const std::string& path, const std::vector<std::string>& arguments, pid_t& pid) {
    return spawnProgram(path, arguments, -1, -1, pid);
}

int Subprocess::startInNewSession(const std::string& path, const std::vector<std::string>& arguments,
                                  pid_t& pid) {
    return spawnProgram(path, arguments, -1, -1, pid, true);
}

SubprocessResult Subprocess::run(const std::string& path, const std::vector<std::string>& arguments,
                                 const Options& options) {
    if (path.empty() || path.front() != '/') return notLaunched(path, EINVAL);

    UniqueFd readEnd;
    UniqueFd writeEnd;
    if (options.captureOutput) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return notLaunched(path, errno);
        readEnd.reset(fds[0]);
        writeEnd.reset(fds[1]);
    }
    using Streams = Options::Streams;
    const bool captureOut = options.captureOutput && options.captured != Streams::error;
    const bool captureErr = options.captureOutput && options.captured != Streams::output;
    pid_t pid = 0;
    const int error = spawnProgram(path, arguments, captureOut ? writeEnd.get() : -1,
                                   captureErr ? writeEnd.get() : -1, pid);
    if (error != 0) return notLaunched(path, error);

    SubprocessResult result;
    result.launched = true;
    if (options.captureOutput) {
        writeEnd.reset();  // so that the read ends when the program closes its side
        drain(readEnd.get(), options.outputLimit, result);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            // Someone else reaped the child; its status is lost.
            result.exitStatus = -1;
            return result;
        }
    }
    if (WIFSIGNALED(status)) {
        result.terminatedBySignal = true;
        result.exitStatus = WTERMSIG(status);
    } else {
        result.exitStatus = WEXITSTATUS(status);
    }
    return result;
}

}  // namespace halvex
