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

/// Puts right every process in the block whose start still matches.
void putRight(const CrashGuardBlock& block, const SignalSafeProcess::StartClock& clock) {
    for (std::size_t k = 0; k < CrashGuardBlock::capacity; ++k) {
        const Pid pid = block.stopped[k];  // the application is gone: nothing writes any more
        if (pid > 1) SignalSafeProcess::signalIfStarted(pid, block.stoppedStarted[k], SIGCONT, clock);
    }
    for (std::size_t k = 0; k < CrashGuardBlock::capacity; ++k) {
        const Pid pid = block.banded[k];
        if (pid <= 1) continue;
        SignalSafeProcess::leaveBandIfStarted(pid, block.bandedStarted[k], block.bandedNice[k],
                                              block.bandedIo[k], clock);
    }
}

/// The guardian's whole life. Only async-signal-safe calls: the application's
/// other threads may have held any lock at the moment of the fork.
[[noreturn]] void guard(int readEnd, const CrashGuardBlock* block, SignalSafeProcess::StartClock clock,
                        int highest) {
    // Out of the application's session and group first: a signal to the group
    // must not take the guardian with it.
    ::setsid();
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (const int signal : groupSignals) ::sigaction(signal, &ignore, nullptr);
    closeAllBut(readEnd, highest);
    ::prctl(PR_SET_NAME, "halvex-guard", 0, 0, 0);
    char byte = 0;
    // Nobody writes: the read ends when the last writer, the application, is gone.
    while (::read(readEnd, &byte, 1) < 0 && errno == EINTR) {
    }
    putRight(*block, clock);
    ::_exit(0);
}

}  // namespace

std::string CrashGuardian::scopeName(Pid pid) {
    return "halvex-guard-" + std::to_string(pid) + ".scope";
}

CrashGuardian CrashGuardian::start(const CrashGuardBlock* block, SignalSafeProcess::StartClock clock,
                                   ServiceManager* manager) {
    CrashGuardian guardian;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return guardian;
    guardian.pipe_ = ends[1];
    rlimit files{};
    const int highest = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY
                            ? int(std::min<rlim_t>(files.rlim_cur, 1 << 16))
                            : 1 << 16;
    const pid_t child = ::fork();
    if (child == 0) guard(ends[0], block, clock, highest);
    ::close(ends[0]);
    if (child < 0) {
        guardian.stop();
        return guardian;
    }
    guardian.pid_ = child;
    // Our own unreaped child: its pid cannot pass to another process under the handle.
    guardian.handle_ = PidFd::open(child);
    // Until it has its own session, a signal to this group would still reach it.
    const pid_t group = ::getpgid(0);
    for (int tries = 0; tries < 2000 && ::getpgid(child) == group; ++tries) ::usleep(500);
    // The manager moves it out of the application's control group, which a desktop
    // session kills whole when it stops the application.
    if (manager != nullptr) {
        guardian.ownScope_ =
            manager->startTransientScope(scopeName(child), child, "Halvex crash guardian") == 0;
    }
    return guardian;
}

CrashGuardian::CrashGuardian(CrashGuardian&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)),
      handle_(std::move(other.handle_)),
      pipe_(std::exchange(other.pipe_, -1)),
      ownScope_(std::exchange(other.ownScope_, false)) {}

CrashGuardian& CrashGuardian::operator=(CrashGuardian&& other) noexcept {
    if (this != &other) {
        stop();
        pid_ = std::exchange(other.pid_, 0);
        handle_ = std::move(other.handle_);
        pipe_ = std::exchange(other.pipe_, -1);
        ownScope_ = std::exchange(other.ownScope_, false);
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
    ownScope_ = false;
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
