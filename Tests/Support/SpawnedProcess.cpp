#include "Support/SpawnedProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

#include "Platform/Process/PidFd.h"
#include "Platform/Process/ProcessTable.h"

extern char** environ;

namespace halvex::test {

SpawnedProcess::SpawnedProcess(const std::string& program, const std::vector<std::string>& arguments)
    : SpawnedProcess(program, arguments, Options{}) {}

SpawnedProcess::SpawnedProcess(const std::string& program, const std::vector<std::string>& arguments,
                               const Options& options) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // The extra entries go first: a lookup finds the first of equal names.
    std::vector<char*> envp;
    for (const auto& entry : options.environment) envp.push_back(const_cast<char*>(entry.c_str()));
    for (char** entry = environ; *entry != nullptr; ++entry) envp.push_back(*entry);
    envp.push_back(nullptr);
    if (options.user || !options.boundFiles.empty()) {
        forkAndExec(program, argv.data(), envp.data(), options);
        waitUntilStarted();
        return;
    }

    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
    // The test runner may block or ignore signals; the child must start clean.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (options.newSession) flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attributes, flags);
    if (!options.terminal.empty()) {
        // Opened after setsid, so the terminal becomes the controlling one.
        posix_spawn_file_actions_addopen(&actions, 0, options.terminal.c_str(), O_RDWR, 0);
        posix_spawn_file_actions_adddup2(&actions, 0, 1);
        posix_spawn_file_actions_adddup2(&actions, 0, 2);
    }
    if (options.output >= 0) posix_spawn_file_actions_adddup2(&actions, options.output, 1);
    if (options.errors >= 0) posix_spawn_file_actions_adddup2(&actions, options.errors, 2);
    const int error =
        program.find('/') == std::string::npos
            ? posix_spawnp(&pid_, program.c_str(), &actions, &attributes, argv.data(), envp.data())
            : posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) throw std::runtime_error("posix_spawn " + program + ": " + std::strerror(error));
    waitUntilStarted();
}

namespace {

/// What a child that could not start its program writes back: the step that failed, and errno.
struct StartFailure {
    int step = 0;
    int error = 0;
};

const char* const startSteps[] = {"take a mount namespace of its own",
                                  "keep its mounts from the system's",
                                  "bind a file over another",
                                  "start a session",
                                  "open its terminal",
                                  "set up its output",
                                  "become the user",
                                  "run the program"};

}  // namespace

void SpawnedProcess::forkAndExec(const std::string& program, char* const* argv, char* const* envp,
                                 const Options& options) {
    // Everything the child uses is made here: the fork of a process with threads may make
    // nothing but system calls until it runs its program.
    const std::string path = program.find('/') == std::string::npos ? findProgram(program) : program;
    std::vector<std::pair<const char*, const char*>> binds;
    for (const auto& [file, over] : options.boundFiles) binds.emplace_back(file.c_str(), over.c_str());
    const char* terminal = options.terminal.empty() ? nullptr : options.terminal.c_str();
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));

    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(report[0]);
        const auto fail = [&](int step) {
            const StartFailure failure{step, errno};
            [[maybe_unused]] const auto written = ::write(report[1], &failure, sizeof failure);
            ::_exit(127);
        };
        // The test runner may block or catch signals; the child must start clean.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        for (int signal = 1; signal < NSIG; ++signal) {
            if (signal != SIGKILL && signal != SIGSTOP) ::sigaction(signal, &standard, nullptr);
        }
        if (!binds.empty()) {
            if (::unshare(CLONE_NEWNS) != 0) fail(0);
            // Mounts are shared with the system's by default: a bind would show there too.
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) fail(1);
            for (const auto& [file, over] : binds) {
                if (::mount(file, over, nullptr, MS_BIND, nullptr) != 0) fail(2);
            }
        }
        if (options.newSession && ::setsid() < 0) fail(3);
        if (terminal != nullptr) {
            // Opened after setsid, so the terminal becomes the controlling one.
            const int fd = ::open(terminal, O_RDWR);
            if (fd < 0 || ::dup2(fd, 0) < 0 || ::dup2(fd, 1) < 0 || ::dup2(fd, 2) < 0) fail(4);
            if (fd > 2) ::close(fd);
        }
        if (options.output >= 0 && ::dup2(options.output, 1) < 0) fail(5);
        if (options.errors >= 0 && ::dup2(options.errors, 2) < 0) fail(5);
        if (options.user &&
            (::setgroups(0, nullptr) != 0 || ::setgid(*options.user) != 0 || ::setuid(*options.user) != 0)) {
            fail(6);
        }
        ::execve(path.c_str(), argv, envp);
        fail(7);
    }
    const int forkError = errno;
    ::close(report[1]);
    if (pid_ < 0) {
        ::close(report[0]);
        throw std::runtime_error("fork " + program + ": " + std::strerror(forkError));
    }
    // The report's end closes at the exec, or brings why the child could not get there.
    StartFailure failure;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == sizeof failure) {
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        throw std::runtime_error("the child for " + program + " could not " + startSteps[failure.step] +
                                 ": " + std::strerror(failure.error));
    }
}

void SpawnedProcess::waitUntilStarted() const {
    // posix_spawn returns once the new program has replaced the child, but the
    // kernel fills in its name and command line a moment later. A program that has already
    // ended has none to fill in (its command line reads empty), and is started all the same.
    const auto started = [this] {
        if (ending()) return true;
        const auto record = ProcessTable::system().argumentRecord(pid_);
        if (!record) return ProcessTable::system().access(pid_) != ProcessAccess::readable;
        const std::size_t pathEnd = record->find('\0', sizeof(std::int32_t));
        return pathEnd != std::string::npos && pathEnd + 1 < record->size();
    };
    for (int tries = 0; tries < 10000 && !started(); ++tries) ::usleep(1000);
}

SpawnedProcess::SpawnedProcess(SpawnedProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), reaped_(std::exchange(other.reaped_, true)) {}

SpawnedProcess::~SpawnedProcess() {
    if (pid_ <= 0 || reaped_) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
}

bool SpawnedProcess::waitUntilExited(double timeout) const {
    if (reaped_) return true;
    const PidFd handle = PidFd::open(pid_);
    if (!handle.valid()) return true;
    // A process handle turns readable once the process has exited.
    pollfd entry{handle.fd(), POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&entry, 1, int(timeout * 1000));
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

std::optional<int> SpawnedProcess::reap(double timeout) {
    if (reaped_ || !waitUntilExited(timeout)) return std::nullopt;
    int status = 0;
    pid_t result = 0;
    do {
        result = ::waitpid(pid_, &status, 0);
    } while (result < 0 && errno == EINTR);
    reaped_ = true;
    return status;
}

std::optional<std::string> SpawnedProcess::ending() const {
    if (pid_ <= 0 || reaped_) return std::nullopt;
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0)
        return std::nullopt;
    if (info.si_code == CLD_EXITED) return "exited with status " + std::to_string(info.si_status);
    return "was killed by signal " + std::to_string(info.si_status) + " (" + ::strsignal(info.si_status) +
           ")";
}

std::string SpawnedProcess::findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) throw std::runtime_error("PATH is not set");
    const std::string directories = path;
    std::size_t start = 0;
    while (start <= directories.size()) {
        const std::size_t end = std::min(directories.find(':', start), directories.size());
        const std::filesystem::path candidate =
            std::filesystem::path(directories.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    throw std::runtime_error("program not found: " + name);
}

SpawnedProcess SpawnedProcess::idle(const Options& options) {
    return SpawnedProcess("sleep", {"sleep", "600"}, options);
}

SpawnedProcess SpawnedProcess::idle() {
    return idle(Options{});
}

SpawnedProcess SpawnedProcess::idleAsNobody() {
    SpawnedProcess child("setpriv",
                         {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "sleep", "600"});
    // Until setpriv has switched users the child is still ours.
    for (int tries = 0; tries < 5000; ++tries) {
        if (ProcessTable::system().access(child.pid()) != ProcessAccess::readable) break;
        ::usleep(1000);
    }
    if (ProcessTable::system().access(child.pid()) != ProcessAccess::foreign) {
        throw std::runtime_error("the child did not become another user's process");
    }
    return child;
}

}  // namespace halvex::test
