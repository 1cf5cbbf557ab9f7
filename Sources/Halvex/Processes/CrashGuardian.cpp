#include "Halvex/Processes/CrashGuardian.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <utility>

namespace halvex {
namespace {

/// Signals a terminal or a session sends to a whole process group: the
/// guardian outlasts them, since its work starts only when the application is gone.
constexpr int groupSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,
                                SIGTSTP, SIGTTIN, SIGTTOU, SIGUSR1, SIGUSR2};

/// Closes every descriptor but `keep`, so that the guardian holds nothing the
/// application opened (a peer would otherwise never see a connection close).
void closeAllBut(int keep, int highest) {
    const bool below = keep == 0 || ::syscall(SYS_close_range, 0U, unsigned(keep - 1), 0U) == 0;
    const bool above = ::syscall(SYS_close_range, unsigned(keep + 1), ~0U, 0U) == 0;
    if (below && above) return;
    for (int fd = 0; fd <= highest; ++fd) {
        if (fd != keep) ::close(fd);
    }
}

/// The guardian's whole life. Only async-signal-safe calls: the application's
/// other threads may have held any lock at the moment of the fork.
[[noreturn]] void guard(int readEnd, Pid* slots, std::size_t count, int highest) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (const int signal : groupSignals) ::sigaction(signal, &ignore, nullptr);
    closeAllBut(readEnd, highest);
    ::prctl(PR_SET_NAME, "halvex-guard", 0, 0, 0);
    char byte = 0;
    // Nobody writes: the read ends when the last writer, the application, is gone.
    while (::read(readEnd, &byte, 1) < 0 && errno == EINTR) {
    }
    for (std::size_t k = 0; k < count; ++k) {
        const Pid pid = std::atomic_ref<Pid>(slots[k]).load(std::memory_order_relaxed);
        if (pid > 1) ::kill(pid, SIGCONT);
    }
    ::_exit(0);
}

}  // namespace

CrashGuardian CrashGuardian::start(Pid* slots, std::size_t count) {
    CrashGuardian guardian;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return guardian;
    guardian.pipe_ = ends[1];
    rlimit files{};
    const int highest = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY
                            ? int(std::min<rlim_t>(files.rlim_cur, 1 << 16))
                            : 1 << 16;
    const pid_t child = ::fork();
    if (child == 0) guard(ends[0], slots, count, highest);
    ::close(ends[0]);
    if (child < 0) {
        guardian.stop();
        return guardian;
    }
    guardian.pid_ = child;
    // Our own unreaped child: its pid cannot pass to another process under the handle.
    guardian.handle_ = PidFd::open(child);
    return guardian;
}

CrashGuardian::CrashGuardian(CrashGuardian&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)),
      handle_(std::move(other.handle_)),
      pipe_(std::exchange(other.pipe_, -1)) {}

CrashGuardian& CrashGuardian::operator=(CrashGuardian&& other) noexcept {
    if (this != &other) {
        stop();
        pid_ = std::exchange(other.pid_, 0);
        handle_ = std::move(other.handle_);
        pipe_ = std::exchange(other.pipe_, -1);
    }
    return *this;
}

CrashGuardian::~CrashGuardian() {
    stop();
}

void CrashGuardian::stop() {
    if (pipe_ >= 0) ::close(pipe_);
    pipe_ = -1;
    if (pid_ > 0) ::waitpid(pid_, nullptr, WNOHANG);  // reaped here once it has ended
    pid_ = 0;
    handle_ = PidFd();
}

bool CrashGuardian::alive() const {
    if (pid_ <= 0) return false;
    if (handle_.valid()) {
        // A process handle turns readable when the process has ended.
        pollfd entry{handle_.fd(), POLLIN, 0};
        return ::poll(&entry, 1, 0) == 0;
    }
    return ::waitpid(pid_, nullptr, WNOHANG) == 0;
}

}  // namespace halvex
