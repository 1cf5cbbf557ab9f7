#include "Platform/Subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <system_error>

#include "Platform/Process/PidFd.h"
#include "Platform/RootPrefix.h"
#include "Platform/RunningPrograms.h"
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

/// The null-terminated array of C strings over `strings`, which must outlive it.
std::vector<char*> cStrings(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (auto& string : strings) pointers.push_back(string.data());
    pointers.push_back(nullptr);
    return pointers;
}

/// Where a program stands among this process's processes.
enum class Placement {
    /// In this process's group, free to outlive it.
    shared,
    /// In a session of its own, so that it outlives the end of this one.
    newSession,
    /// Leading a group of its own, and killed when the thread that started it ends.
    tiedToThread,
};

struct ChildStreams {
    /// Descriptors to become standard output and error; the null device when negative.
    int output = -1;
    int error = -1;
};

/// Opens the null device as descriptor `target`; false when it cannot.
bool nullAt(int target, int flags) {
    const int fd = ::open(nullDevice, flags);
    if (fd < 0) return false;
    if (fd == target) return true;
    const bool placed = ::dup2(fd, target) == target;
    ::close(fd);
    return placed;
}

/// In the child between fork and exec: only calls that are safe there. Sends the errno
/// of a step that fails through `report` and ends.
[[noreturn]] void becomeProgram(const char* path, char* const* argv, char* const* envp, ChildStreams streams,
                                Placement placement, pid_t parent, int report) {
    int step = 0;
    const auto fail = [report, &step] {
        const int error = step != 0 ? step : errno;
        [[maybe_unused]] const ssize_t sent = ::write(report, &error, sizeof error);
        ::_exit(127);
    };
    // Callers block signals to read them through descriptors, and may ignore some; the
    // program must inherit neither. Blocked while the actions are reset, so that no
    // handler of this process runs here.
    sigset_t all;
    sigfillset(&all);
    ::sigprocmask(SIG_SETMASK, &all, nullptr);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &byDefault, nullptr);

    switch (placement) {
        case Placement::shared:
            break;
        case Placement::newSession:
            if (::setsid() < 0) fail();
            break;
        case Placement::tiedToThread:
            if (::setpgid(0, 0) != 0) fail();
            if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail();
            // The starting thread may have ended before the line above took effect.
            if (::getppid() != parent) {
                step = ESRCH;
                fail();
            }
            break;
    }

    if (!nullAt(0, O_RDONLY)) fail();
    if (streams.output >= 0 ? ::dup2(streams.output, 1) != 1 : !nullAt(1, O_WRONLY)) fail();
    if (streams.error >= 0 ? ::dup2(streams.error, 2) != 2 : !nullAt(2, O_WRONLY)) fail();
    // Every other descriptor goes, the report's at exec (it closes on exec).
    if (report > 3) ::syscall(SYS_close_range, 3U, unsigned(report - 1), 0U);
    ::syscall(SYS_close_range, unsigned(report + 1), ~0U, 0U);

    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(path, argv, envp);
    fail();
    ::_exit(127);  // not reached
}

/// Starts `path` with standard input on the null device and standard output and error
/// on `streams`, placed as `placement` says. Returns the errno of a failed start, else 0
/// with `pid` set; once it returns 0 the program runs (its exec succeeded). A program tied
/// to the thread is on the list of running programs from its fork until it is reaped (the
/// caller takes it off) or its exec fails; `forked`, when set, is called with its pid
/// between the fork and the news of the exec.
int spawnProgram(const std::string& path, const std::vector<std::string>& arguments, ChildStreams streams,
                 Placement placement, pid_t& pid, const std::function<void(pid_t)>& forked = {}) {
    if (path.empty() || path.front() != '/') return EINVAL;
    std::vector<std::string> argumentStrings{path};
    argumentStrings.insert(argumentStrings.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment = childEnvironment();
    const std::vector<char*> argv = cStrings(argumentStrings);
    const std::vector<char*> envp = cStrings(environment);

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return errno;
    UniqueFd reportRead(ends[0]);
    UniqueFd reportWrite(ends[1]);
    const pid_t parent = ::getpid();
    const auto become = [&] {
        becomeProgram(path.c_str(), argv.data(), envp.data(), streams, placement, parent, reportWrite.get());
    };
    // Listed from the fork: the exit's kill may come while the program already runs (and
    // starts programs of its own) but before its exec is confirmed here.
    const bool listed = placement == Placement::tiedToThread;
    pid_t child;
    if (listed) {
        child = RunningPrograms::forkLeader(become);
    } else if ((child = ::fork()) == 0) {
        become();
    }
    if (child < 0) return errno;
    reportWrite.reset();
    if (forked) forked(child);

    // The report closes at the exec; an errno comes first when a step failed.
    int error = 0;
    ssize_t got;
    while ((got = ::read(reportRead.get(), &error, sizeof error)) < 0 && errno == EINTR) {
    }
    if (got == sizeof error) {
        // Off the list before it is reaped, so that no kill reaches a later owner of its number.
        if (listed) RunningPrograms::remove(child);
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        return error;
    }
    pid = child;
    return 0;
}

/// Reads what is there from `fd`, keeping at most `limit` bytes in all; false at its end.
bool readSome(int fd, std::size_t limit, SubprocessResult& result) {
    char chunk[4096];
    const ssize_t count = ::read(fd, chunk, sizeof chunk);
    if (count < 0) return errno == EINTR || errno == EAGAIN;
    if (count == 0) return false;
    const std::size_t room = limit - std::min(limit, result.output.size());
    const std::size_t kept = std::min(room, static_cast<std::size_t>(count));
    result.output.append(chunk, kept);
    if (kept < static_cast<std::size_t>(count)) result.outputTruncated = true;
    return true;
}

/// Whether the child `pid` has exited, without reaping it (or someone else reaped it).
bool hasExited(pid_t pid) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno == ECHILD;
    return info.si_pid == pid;
}

/// Reads `output` (when valid) and watches the child `pid` until both have ended or
/// `deadline` has passed; whether both ended. The child is not reaped.
bool waitUntil(std::chrono::steady_clock::time_point deadline, pid_t pid, UniqueFd& output, std::size_t limit,
               SubprocessResult& result, bool& exited) {
    const PidFd handle = PidFd::open(pid);
    for (;;) {
        exited = exited || hasExited(pid);
        if (exited && !output) return true;
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return false;
        auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        // Without a handle on the child (an old kernel), its end is looked for now and then.
        if (!handle.valid()) milliseconds = std::min<decltype(milliseconds)>(milliseconds, 20);
        pollfd watched[2];
        nfds_t count = 0;
        if (output) watched[count++] = pollfd{output.get(), POLLIN, 0};
        if (!exited && handle.valid()) watched[count++] = pollfd{handle.fd(), POLLIN, 0};
        const int ready =
            ::poll(watched, count, static_cast<int>(std::min<decltype(milliseconds)>(milliseconds, 60000)));
        if (ready < 0 && errno != EINTR) return false;
        if (ready > 0 && output && watched[0].revents != 0 && !readSome(output.get(), limit, result))
            output.reset();
    }
}

}  // namespace

int Subprocess::start(const std::string& path, const std::vector<std::string>& arguments, pid_t& pid) {
    return spawnProgram(path, arguments, ChildStreams{}, Placement::shared, pid);
}

int Subprocess::startInNewSession(const std::string& path, const std::vector<std::string>& arguments,
                                  pid_t& pid) {
    return spawnProgram(path, arguments, ChildStreams{}, Placement::newSession, pid);
}

SubprocessResult Subprocess::run(const std::string& path, const std::vector<std::string>& arguments,
                                 const Options& options) {
    if (path.empty() || path.front() != '/') return notLaunched(path, EINVAL);
    const auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(
            std::isfinite(options.timeLimit) ? std::max(0.0, options.timeLimit) : defaultTimeLimit));

    UniqueFd readEnd;
    UniqueFd writeEnd;
    if (options.captureOutput) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return notLaunched(path, errno);
        readEnd.reset(fds[0]);
        writeEnd.reset(fds[1]);
    }
    const bool captureOut = options.captureOutput && options.captured != Options::Streams::error;
    const bool captureErr = options.captureOutput && options.captured != Options::Streams::output;
    pid_t pid = 0;
    const int error = spawnProgram(
        path, arguments,
        ChildStreams{.output = captureOut ? writeEnd.get() : -1, .error = captureErr ? writeEnd.get() : -1},
        Placement::tiedToThread, pid, options.forked);
    if (error != 0) return notLaunched(path, error);

    SubprocessResult result;
    result.launched = true;
    writeEnd.reset();  // so that the read ends when the program (and what it started) closes its side
    bool exited = false;
    if (!waitUntil(deadline, pid, readEnd, options.outputLimit, result, exited)) {
        // The group goes with its leader unreaped, so its number cannot have passed on.
        result.timedOut = !exited;
        ::kill(-pid, SIGKILL);
    }
    RunningPrograms::remove(pid);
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

std::optional<std::string> Subprocess::findInPath(std::string_view name) {
    const char* path = std::getenv("PATH");
    if (name.empty() || name.find('/') != std::string_view::npos || path == nullptr) return std::nullopt;
    std::string_view folders(path);
    while (!folders.empty()) {
        const auto end = folders.find(':');
        const std::string_view folder = folders.substr(0, end);
        folders = end == std::string_view::npos ? std::string_view() : folders.substr(end + 1);
        // A relative folder would depend on the working folder of the moment.
        if (!folder.starts_with('/')) continue;
        std::string candidate(folder);
        if (!candidate.ends_with('/')) candidate += '/';
        candidate += name;
        struct stat info;
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

}  // namespace halvex
